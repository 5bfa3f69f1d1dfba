#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace quendral {

class AiEnginePort;
class AiService;
class AuthSource;
class MainDashboardModel;
class RedactionSettings;

// The actions the workspace hands the dashboard.
struct MainDashboardCallbacks {
    std::function<void()> onSignIn;
    std::function<void()> onPickDocument;
    std::function<void()> onOpenCopilot;
    std::function<void()> onOpenSettings;
    std::function<void()> onRetryModelDownload;
    // The library's count of shielded documents, asked whenever the dashboard is shown.
    std::function<int()> shieldedCount;
};

// "Quendral AI" filling from the left with the primary colour as the download advances.
class FillingLogo : public QWidget {
    Q_OBJECT
public:
    explicit FillingLogo(QWidget *parent = nullptr);
    void setProgress(double progress);
    double progress() const { return m_progress; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont logoFont() const;
    double m_progress = 0;
};

// What the Scanner tab shows while no document is open. Rebuilds its header on every change
// the model service announces.
class MainDashboard : public QWidget {
    Q_OBJECT
public:
    MainDashboard(MainDashboardCallbacks callbacks, AiEnginePort &ai, int shieldedCount, AuthSource *auth = nullptr,
                  RedactionSettings *settings = nullptr, QWidget *parent = nullptr);

    MainDashboardModel &model() const { return *m_model; }
    // The header's widgets, for tests and screenshots.
    QLabel *pillLabel() const { return m_pill; }
    QLabel *blockLabel() const { return m_blockText; }
    QPushButton *blockButton() const { return m_blockButton; }
    QPushButton *stylePillButton() const { return m_stylePill; }
    FillingLogo *fillingLogo() const { return m_logo; }
    QProgressBar *progressBar() const { return m_progress; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildImportArea();
    QWidget *buildMetric();
    QWidget *buildCopilotCard();
    QWidget *buildPreferencesPanel();

    MainDashboardCallbacks m_callbacks;
    MainDashboardModel *m_model;
    QLabel *m_pill = nullptr;
    QLabel *m_pillDot = nullptr;
    FillingLogo *m_logo = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_blockText = nullptr;
    QLabel *m_shielded = nullptr;
    QPushButton *m_blockButton = nullptr;
    QLabel *m_styleLine = nullptr;
    QPushButton *m_stylePill = nullptr;
};

// For the workspace's empty state: a dashboard over the service (globalAiService when null)
// and the shell's backend guard and settings.
QWidget *createMainDashboard(MainDashboardCallbacks callbacks, AiService *aiService, int libraryCount,
                             QWidget *parent = nullptr);

} // namespace quendral
