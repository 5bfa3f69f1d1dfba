#pragma once

#include "services/settings/redaction_settings.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace quendral {

class AiEnginePort;
class AuthSource;

// What the dashboard shows, worked out from the model service, the sign-in state and the
// settings at every build. changed() asks the widget to rebuild.
class MainDashboardModel : public QObject {
    Q_OBJECT
public:
    // The engine-state header's block under the title row.
    enum class Block { none, downloading, retryDownload, unavailable, signIn };

    struct Pill {
        QString text;
        QColor textColor;
        QColor dotColor;
    };

    MainDashboardModel(AiEnginePort &ai, AuthSource &auth, RedactionSettings &settings, int shieldedCount,
                       QObject *parent = nullptr);

    bool engineActive() const;
    bool downloading() const;
    bool downloadFailed() const;
    bool signedOut() const;

    Pill pill() const;
    Block block() const;
    QString blockText() const;
    double downloadProgress() const;

    QString shieldedText() const { return _formatCount(m_shieldedCount); }
    void setShieldedCount(int count);
    // False when this build has no backend: there are no accounts to sign in to.
    bool accountsAvailable() const;
    RedactionStyle style() const { return m_settings.style(); }
    QString styleLine() const;
    QString stylePill() const;
    // The other style, at once and written through without waiting.
    void toggleStyle();

    static QString _formatCount(int n);

    static inline const QString downloadFailedPrefix = QStringLiteral("Download failed");
    static inline const QColor green = QColor(0xFF4CAF50);
    static inline const QColor orange = QColor(0xFFFF9800);
    static inline const QColor red = QColor(0xFFF44336);

Q_SIGNALS:
    void changed();

private:
    AiEnginePort &m_ai;
    AuthSource &m_auth;
    RedactionSettings &m_settings;
    int m_shieldedCount;
};

} // namespace quendral
