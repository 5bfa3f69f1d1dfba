#include "quit_signals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcHost)

namespace quendral {

namespace {

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the event loop. One pair per process.
int signalPipe[2] = {-1, -1};

extern "C" void onQuitSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a quit that is yet to be read.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        qCWarning(lcHost).noquote() << "Host: no quit on logout signals: cannot make a socket pair";
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::onReadable);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // The first signal quits through the loop; the next one finds the default handler and ends
    // the process.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int signalNumber : quitSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            qCWarning(lcHost).noquote() << "Host: cannot handle signal" << signalNumber;
    }
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    for (const int signalNumber : quitSignals)
        ::signal(signalNumber, SIG_DFL);
}

void QuitSignals::onReadable()
{
    unsigned char byte = 0;
    if (::read(signalPipe[1], &byte, 1) != 1)
        return;
    qCInfo(lcHost).noquote() << "Host: signal" << int(byte) << "received, quitting";
    Q_EMIT received(int(byte));
    // exit, not quit: a quit may be refused by a window, a logout is not.
    QCoreApplication::exit(0);
}

} // namespace quendral
