#pragma once

#include "services/ai/engine_status.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quendral {

class AiService;

// The part of the model service that the root and the dashboard use, so tests can stand in
// for it. changed() follows the service's change signal.
class AiEnginePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual EngineStatus engineStatus() const = 0;
    virtual double downloadProgress() const = 0;
    virtual std::optional<QString> errorMessage() const = 0;
    virtual bool isReady() const = 0;
    virtual bool isStartInFlight() const = 0;
    virtual QCoro::Task<> initEngine(std::function<void(double)> onProgress) = 0;
    virtual void resetForRetry() = 0;
    virtual QCoro::Task<bool> hasModelCached() = 0;

    // The port over a service, made once per service and kept as long as it.
    static AiEnginePort &of(AiService &service);

Q_SIGNALS:
    void changed();
};

} // namespace quendral
