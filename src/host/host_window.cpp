#include "host_window.h"

#include "window_scale.h"

#include "app/app_entry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QScreen>
#include <QSettings>
#include <QTimer>

namespace quendral {

namespace {

const QString kSizeKey = QStringLiteral("window/size");

ScaledWindowRect plain(const QRect &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

HostWindow::HostWindow(QWidget *root, std::function<bool()> mayClose)
    : m_mayClose(mayClose ? std::move(mayClose) : std::function<bool()>(quendralAppMayClose))
{
    setWindowTitle(title());
    setCentralWidget(root);
    placeOnScreen();
    // An opaque root covers the whole window, which then paints nothing itself: the first
    // frame is the first paint of any widget in it.
    qApp->installEventFilter(this);
}

void HostWindow::placeOnScreen()
{
    QSize wanted = QSettings().value(kSizeKey).toSize();
    if (!wanted.isValid() || wanted.isEmpty())
        wanted = firstSize();
    const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect available = shown ? shown->availableGeometry() : QRect(QPoint(0, 0), wanted);
    const ScaledWindowRect r = fitWindowRect(plain(available), 10, 10, wanted.width(), wanted.height());
    resize(r.width, r.height);
    // The position of the frame, where there is one; its size is known once the window is shown.
    move(r.x, r.y);
    m_placed = true;
}

// A window manager adds its frame around the window: once that is known, the whole frame is
// brought within the available area, the title bar first.
void HostWindow::keepFrameOnScreen()
{
    const QScreen *shown = screen();
    if (!shown || isMaximized() || isFullScreen())
        return;
    const QRect available = shown->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame))
        return;
    const QSize extra = frame.size() - size();
    const ScaledWindowRect r = fitWindowRect(plain(available), frame.x() - available.x(), frame.y() - available.y(),
                                             frame.width(), frame.height());
    resize(r.width - extra.width(), r.height - extra.height());
    move(r.x, r.y);
}

void HostWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The normal size, not a maximised or full-screen one, is what the next start opens with.
    if (m_placed && isVisible() && windowState() == Qt::WindowNoState)
        QSettings().setValue(kSizeKey, size());
}

void HostWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // Refused while review work would be lost: the module asks, and closes the window again
    // when the user lets the work go. A quit signal ends the loop without closing the window.
    if (!m_mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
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
    QTimer::singleShot(0, this, [this] {
        keepFrameOnScreen();
        Q_EMIT firstFrameShown();
    });
}

} // namespace quendral
