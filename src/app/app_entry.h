#pragma once

#include "channel/binary_messenger.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include <memory>

#if defined(QUENDRAL_APP_BUILDING)
#define QUENDRAL_APP_EXPORT Q_DECL_EXPORT
#else
#define QUENDRAL_APP_EXPORT Q_DECL_IMPORT
#endif

namespace quendral {

// The application module's entry point. The host calls it once, on the UI thread, with its
// end of the messenger and every command-line argument after the program path. It returns
// the root widget for the host's window, or nullptr when the module cannot build its view.
// The application object the host runs: it reports what an event handler throws and goes on.
QUENDRAL_APP_EXPORT QApplication *quendralCreateApplication(int &argc, char **argv);

QUENDRAL_APP_EXPORT QWidget *quendralAppMain(std::shared_ptr<BinaryMessenger> messenger,
                                             const QStringList &arguments);

// The host calls it when its window is asked to close (its ✕, Alt+F4, the window manager): true
// when the window may close. False when review work would be lost: the module then asks the
// user, and closes the window itself once the user lets the work go. A quit signal does not ask.
QUENDRAL_APP_EXPORT bool quendralAppMayClose();

// The host calls it once the event loop has ended and the root widget is gone: it drops the
// module's queued background work, does not wait for the work already running, and deletes every
// temporary file the module made; none is made after it. The host may end
// the process right after it, with work still running.
QUENDRAL_APP_EXPORT void quendralAppEnd();

} // namespace quendral
