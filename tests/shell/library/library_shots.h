#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace quendral::test {

// Takes the pictures through shoot (widget, name); returns the number of failures.
int shootLibraryScreens(const std::function<void(QWidget &, const QString &)> &shoot);

} // namespace quendral::test
