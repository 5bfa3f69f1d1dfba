/*
 * Builds screens so that a failure gives a readable notice instead of an exception or a null
 * pointer. buildGuarded() reports the failure and returns a new view without a parent, which the
 * caller must place or delete.
 */
#include "friendly_error_view.h"

#include "app_theme.h"
#include "guarded_zone.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendral {

FriendlyErrorView::FriendlyErrorView(QWidget *parent) : QWidget(parent)
{
    // Comes before the label exists, so the muted text colour set below is not overwritten.
    theme::applyDark(this);
    setLayoutDirection(Qt::LeftToRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *label = new QLabel(message, this);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::muted);
    label->setPalette(palette);
    layout->addWidget(label);
}

QWidget *buildGuarded(const ScreenFactory &factory)
{
    try {
        // An empty factory counts as one that gave nothing.
        if (QWidget *widget = factory ? factory() : nullptr)
            return widget;
        _reportFatalError(QStringLiteral("A screen factory gave no widget."));
    } catch (...) {
        _reportFatalError(describeException(std::current_exception()));
    }
    return new FriendlyErrorView;
}

} // namespace quendral
