#pragma once

#include <QMainWindow>

namespace quendral {

// The top-level window: 1280 by 720 at 10, 10 (device-independent units), titled "Quendral AI",
// hosting the application module's root widget.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    static QString title() { return QStringLiteral("Quendral AI"); }

    explicit HostWindow(QWidget *root);

    // Restores the window when minimised, raises it and asks for the focus.
    void bringToFront();

Q_SIGNALS:
    // The first frame has been drawn.
    void firstFrameShown();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void noteFirstFrame();
    bool m_firstFrameSeen = false;
};

} // namespace quendral
