#include "app_theme.h"

#include <QLabel>
#include <QWidget>

namespace quendral::theme {

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, navigation);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, background);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Link, primary);
    return palette;
}

void applyDark(QWidget *widget)
{
    widget->setPalette(darkPalette());
    widget->setAutoFillBackground(true);
}

QLabel *plainLabel(const QString &text, int pixelSize, bool bold, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace quendral::theme
