/*
 * Works out what the dashboard shows by asking the engine, the auth source and the settings afresh
 * on each call, so the shielded count is the one value held here. pill() and block() rank the same
 * engine predicates, and blockText() words whatever block() chose. changed() relays the engine's
 * own signal and is also emitted when the count or the style is set here. The three references are
 * not owned and must outlive the model.
 */
#include "main_dashboard_model.h"

#include "ai_engine_port.h"
#include "auth_source.h"
#include "guarded_zone.h"

#include <cmath>

namespace quendral {

MainDashboardModel::MainDashboardModel(AiEnginePort &ai, AuthSource &auth, RedactionSettings &settings,
                                       int shieldedCount, QObject *parent)
    : QObject(parent), m_ai(ai), m_auth(auth), m_settings(settings), m_shieldedCount(shieldedCount)
{
    connect(&ai, &AiEnginePort::changed, this, &MainDashboardModel::changed);
}

bool MainDashboardModel::engineActive() const
{
    return m_ai.isReady();
}

bool MainDashboardModel::downloading() const
{
    return m_ai.engineStatus() == EngineStatus::loading;
}

// A failed download is told from other engine errors only by the start of its message, compared
// case-sensitively, so the engine's wording must keep that prefix. An error without a message
// counts as another kind of failure.
bool MainDashboardModel::downloadFailed() const
{
    const auto message = m_ai.errorMessage();
    return m_ai.engineStatus() == EngineStatus::error && message && message->startsWith(downloadFailedPrefix);
}

void MainDashboardModel::setShieldedCount(int count)
{
    if (count == m_shieldedCount)
        return;
    m_shieldedCount = count;
    Q_EMIT changed();
}

bool MainDashboardModel::accountsAvailable() const
{
    return m_auth.available();
}

bool MainDashboardModel::signedOut() const
{
    // Without available accounts the session is not even asked for: the user counts as signed out,
    // and blockText() then picks the wording for a build without accounts.
    return !m_auth.available() || !m_auth.hasSession();
}

MainDashboardModel::Pill MainDashboardModel::pill() const
{
    // The first match wins, so a ready engine hides everything else. An error that is not a failed
    // download falls through to "Pattern Mode".
    if (engineActive())
        return {QStringLiteral("Engine Active"), green, green};
    if (downloading())
        return {QStringLiteral("Downloading…"), orange, orange};
    if (downloadFailed())
        return {QStringLiteral("Download Failed"), red, orange};
    return {QStringLiteral("Pattern Mode"), orange, orange};
}

MainDashboardModel::Block MainDashboardModel::block() const
{
    if (downloading())
        return Block::downloading;
    // Errors are settled before the sign-in check, so a failed download offers a retry even to a
    // signed-out user. What remains as none is a ready engine, or a signed-in user whose engine is
    // neither loading nor in error.
    if (m_ai.engineStatus() == EngineStatus::error)
        return downloadFailed() ? Block::retryDownload : Block::unavailable;
    if (!engineActive() && signedOut())
        return Block::signIn;
    return Block::none;
}

double MainDashboardModel::downloadProgress() const
{
    return m_ai.downloadProgress();
}

QString MainDashboardModel::blockText() const
{
    switch (block()) {
    case Block::downloading: {
        const double progress = downloadProgress();
        // Progress is a fraction: 0.426 gives "43%". Zero means no figure yet, hence the other
        // text.
        if (progress > 0)
            return QStringLiteral("Downloading AI engine… %1%").arg(std::lround(progress * 100));
        return QStringLiteral("Preparing secure engine…");
    }
    case Block::retryDownload:
        return QStringLiteral("Couldn’t download the AI model — check your internet connection. "
                              "Pattern-based redaction is active.");
    case Block::unavailable:
        return QStringLiteral("AI name detection isn’t available on this device. Pattern-based redaction is active.");
    case Block::signIn:
        if (!accountsAvailable())
            return QStringLiteral("Accounts are not set up in this build, so the AI model cannot be downloaded. "
                                  "Pattern-based redaction is active.");
        return QStringLiteral("Sign in with your email to a free Quendral AI account to download the AI model. "
                              "Pattern-based redaction works without it.");
    case Block::none:
        break;
    }
    return {};
}

QString MainDashboardModel::styleLine() const
{
    return style() == RedactionStyle::fullLine ? QStringLiteral("Entire line containing match is blacked out")
                                               : QStringLiteral("Only matched words are blacked out");
}

QString MainDashboardModel::stylePill() const
{
    return style() == RedactionStyle::fullLine ? QStringLiteral("Full Line") : QStringLiteral("Precision");
}

void MainDashboardModel::toggleStyle()
{
    const RedactionStyle next =
        style() == RedactionStyle::precision ? RedactionStyle::fullLine : RedactionStyle::precision;
    // setStyle changes the field before its first wait, so the rebuild below already sees it.
    startGuarded(m_settings.setStyle(next));
    Q_EMIT changed();
}

// Numbers below 1000, negative ones included, are printed as they are; 1000 itself gives "1.0k".
// The 64-bit product matters because n * 10 would overflow an int above 214,748,364.
QString MainDashboardModel::_formatCount(int n)
{
    if (n < 1000)
        return QString::number(n);
    // Whole tenths, rounded half up: 1250 is "1.3k".
    const qint64 tenths = (qint64(n) * 10 + 500) / 1000;
    return QStringLiteral("%1.%2k").arg(tenths / 10).arg(tenths % 10);
}

} // namespace quendral
