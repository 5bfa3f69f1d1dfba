#include "host_window.h"

#include <QEvent>
#include <QTimer>

namespace quendral {

HostWindow::HostWindow(QWidget *root)
{
    setWindowTitle(title());
    setGeometry(10, 10, 1280, 720);
    setCentralWidget(root);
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
    if (event->type() == QEvent::Paint && !m_firstFrameSeen) {
        m_firstFrameSeen = true;
        // Let the frame reach the screen before anyone reacts to it.
        QTimer::singleShot(0, this, &HostWindow::firstFrameShown);
    }
    return handled;
}

} // namespace quendral
