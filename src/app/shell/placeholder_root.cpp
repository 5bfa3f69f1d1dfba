/*
 * Builds a widget with one bold 28-point title, centred vertically by equal stretches above and
 * below; the object name lets a style sheet or findChild() pick it out.
 */
#include "placeholder_root.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quendral {

PlaceholderRoot::PlaceholderRoot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderRoot"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Quendral AI"), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
}

} // namespace quendral
