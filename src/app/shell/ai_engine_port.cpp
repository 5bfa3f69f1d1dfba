/*
 * Wraps the model service in a thin port that forwards each call to it and relays its change
 * signal; of() makes that port on first use and finds it again afterwards.
 */
#include "ai_engine_port.h"

#include "services/ai/ai_service.h"

#include <QPointer>

namespace quendral {

namespace {

class AiServicePort final : public AiEnginePort {
public:
    // The service becomes the QObject parent, which both lets of() find the port and deletes it
    // along with the service.
    explicit AiServicePort(AiService &service) : AiEnginePort(&service), m_service(service)
    {
        connect(&service, &AiService::changed, this, &AiEnginePort::changed);
    }
    EngineStatus engineStatus() const override { return m_service.engineStatus(); }
    double downloadProgress() const override { return m_service.downloadProgress(); }
    std::optional<QString> errorMessage() const override { return m_service.errorMessage(); }
    bool isReady() const override { return m_service.isReady(); }
    bool isStartInFlight() const override { return m_service.isStartInFlight(); }
    QCoro::Task<> initEngine(std::function<void(double)> onProgress) override
    {
        // Passes on the service's own task, so this method is no coroutine and keeps nothing of
        // onProgress.
        return m_service.initEngine(std::move(onProgress));
    }
    void resetForRetry() override { m_service.resetForRetry(); }
    QCoro::Task<bool> hasModelCached() override { return AiService::hasModelCached(); }

private:
    AiService &m_service;
};

} // namespace

AiEnginePort &AiEnginePort::of(AiService &service)
{
    // A child of the service, found again on the next call.
    if (auto *port = service.findChild<AiEnginePort *>(QString(), Qt::FindDirectChildrenOnly))
        return *port;
    return *new AiServicePort(service);
}

} // namespace quendral
