#pragma once

#include <QMainWindow>

#include <functional>

namespace quendral {

// The top-level window, titled "Quendral AI", hosting the application module's root widget. It
// opens 10, 10 from the corner of its screen's available area at the size it last had (1280 by
// 720 device-independent units the first time), always within that area.
class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    static QString title() { return QStringLiteral("Quendral AI"); }
    static QSize firstSize() { return {1280, 720}; }

    // mayClose: asked when the window is asked to close (its ✕, Alt+F4, the window manager);
    // false keeps it open. The module's own answer when none is given.
    explicit HostWindow(QWidget *root, std::function<bool()> mayClose = {});

    // Restores the window when minimised, raises it and asks for the focus.
    void bringToFront();

Q_SIGNALS:
    // The first frame has been drawn.
    void firstFrameShown();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOnScreen();
    void keepFrameOnScreen();
    void noteFirstFrame();
    std::function<bool()> m_mayClose;
    bool m_firstFrameSeen = false;
    bool m_placed = false;
};

} // namespace quendral
