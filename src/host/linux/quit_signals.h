#pragma once

#include <QObject>

class QSocketNotifier;

namespace quendral {

// Ends the event loop on SIGTERM (a session's logout or shutdown), SIGINT and SIGHUP, so that the
// program leaves through its normal quit path: the open document's page images are deleted and the
// hand-over socket goes. A handler may only write, so it writes one byte to a socket pair whose
// other end a notifier reads in the event loop. A second such signal ends the process at once, for
// a quit path that hangs.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    // Restores the default handlers.
    ~QuitSignals() override;

Q_SIGNALS:
    // The event loop is told to quit after this.
    void received(int signalNumber);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace quendral
