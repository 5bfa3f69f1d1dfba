#include "host_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace quendral {

HostWindow::HostWindow(QWidget *root)
{
    setWindowTitle(title());
    setGeometry(10, 10, 1280, 720);
    setCentralWidget(root);
    // An opaque root covers the whole window, which then paints nothing itself: the first
    // frame is the first paint of any widget in it.
    qApp->installEventFilter(this);
}

void HostWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool HostWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint)
        noteFirstFrame();
    return handled;
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this)
        noteFirstFrame();
    return QMainWindow::eventFilter(watched, event);
}

void HostWindow::noteFirstFrame()
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    qApp->removeEventFilter(this);
    // Let the frame reach the screen before anyone reacts to it.
    QTimer::singleShot(0, this, &HostWindow::firstFrameShown);
}

} // namespace quendral
