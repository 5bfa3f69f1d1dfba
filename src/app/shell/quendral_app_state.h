#pragma once

#include "auth_source.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace quendral {

class AiEnginePort;
class Delay;

struct QuendralAppDependencies {
    AiEnginePort *ai = nullptr;                 // the port of globalAiService when null
    AuthSource *auth = nullptr;                 // AuthSource::guarded() when null
    Delay *delay = nullptr;                     // the system's when null
    std::function<void()> initFileOpenChannel; // the module's file-open handler when empty
};

// The root's logic: which screen fills the window, the model boot at launch and after a later
// sign-in, and the download page's texts. The widget (QuendralApp) rebuilds on rebuild().
class QuendralAppState : public QObject {
    Q_OBJECT
public:
    enum class Home { splash, onboarding, shell, downloadPage };

    using Dependencies = QuendralAppDependencies;

    static constexpr int kSessionRestoreWaitMs = 5000;

    explicit QuendralAppState(bool showOnboarding, Dependencies dependencies = {}, QObject *parent = nullptr);

    // _checkAuth, the file-open channel, then the model boot (not awaited).
    void start();

    Home home() const;
    bool showOnboarding() const { return m_showOnboarding; }
    bool modelReady() const { return m_modelReady; }
    bool bootSkipped() const { return m_bootSkipped; }
    double bootProgress() const { return m_bootProgress; }

    // The download page: letters of "Quendral AI" shown, and the caption.
    int visibleLetters() const;
    QString downloadCaption() const;

    void _onSplashComplete();
    void _onOnboardingComplete();
    void _checkAuth();
    QCoro::Task<> _tryStartModelBoot();
    QCoro::Task<> _bootModel();
    void _onBootProgress(double progress);

    static inline const QString productName = QStringLiteral("Quendral AI");

Q_SIGNALS:
    void rebuild();

private:
    void onAuthEvent(const AuthSource::Event &event);
    AiEnginePort &ai() const { return *m_ai; }

    bool m_showOnboarding;
    bool m_splashDone = false;
    bool m_modelReady = false;
    bool m_bootStarted = false;
    bool m_bootSkipped = false;
    double m_bootProgress = 0.0;
    // Set before hasModelCached is awaited, so a replayed sign-in event cannot start a
    // second check; a sign-in during the check asks for one more if it ends without a boot.
    bool m_checkInFlight = false;
    bool m_recheckWanted = false;

    AiEnginePort *m_ai;
    AuthSource *m_auth;
    Delay *m_delay;
    std::function<void()> m_initFileOpenChannel;
};

} // namespace quendral
