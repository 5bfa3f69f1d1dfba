#pragma once

#include <QStringList>

class QWidget;

namespace quendral {

// The window's content at once, dark and empty; start-up runs on the event loop and puts the
// root (QuendralApp) into it when the services are up. The Scanner tab shows the dashboard
// until the workspace screen is set as its factory.
QWidget *startModuleRoot(const QStringList &arguments);

// The window is asked to close: true when nothing would be lost, else the workspace asks first
// and closes the window itself when the user lets the review go.
bool moduleMayClose();

} // namespace quendral
