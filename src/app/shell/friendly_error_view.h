#pragma once

#include <QWidget>

#include <functional>

namespace quendral {

// What stands in for a part of a screen that failed to build.
class FriendlyErrorView : public QWidget {
    Q_OBJECT
public:
    explicit FriendlyErrorView(QWidget *parent = nullptr);
    static inline const QString message =
        QStringLiteral("This part of the screen couldn't be displayed. Go back and try again.");
};

using ScreenFactory = std::function<QWidget *()>;

// The factory's widget; when it throws or gives nothing, the failure is reported and a
// FriendlyErrorView is shown instead.
QWidget *buildGuarded(const ScreenFactory &factory);

} // namespace quendral
