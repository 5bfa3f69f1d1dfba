/*
 * Gives the whole application or a single widget the same dark palette, and makes text labels in a
 * chosen size and colour. applyToApplication() switches the style and then the palette;
 * applyDark() also makes its widget paint its own background.
 */
#include "app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QStyleFactory>
#include <QWidget>

namespace quendral::theme {

QPalette darkPalette()
{
    QPalette palette;
    // Without a colour group setColor() fills all groups, so the Disabled entries further down
    // have to come last or they would be overwritten.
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
    palette.setColor(QPalette::LinkVisited, primary);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, outline);
    palette.setColor(QPalette::Midlight, outlineFaint);
    palette.setColor(QPalette::Mid, outlineFaint);
    palette.setColor(QPalette::Dark, navigation);
    palette.setColor(QPalette::Shadow, Qt::black);
    // Greyed, yet still readable on the surface: a disabled control is not an invisible one.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, outline);
    palette.setColor(QPalette::Disabled, QPalette::Button, navigation);
    palette.setColor(QPalette::Disabled, QPalette::Base, navigation);
    return palette;
}

void applyToApplication()
{
    // Fusion draws everything from the palette; the desktop's own style may ignore it.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    // Set even when Fusion cannot be created, and after the style so that the style's own palette
    // does not win.
    QApplication::setPalette(darkPalette());
}

void applyDark(QWidget *widget)
{
    widget->setPalette(darkPalette());
    // A child widget otherwise paints no background of its own and its parent would show through.
    widget->setAutoFillBackground(true);
}

QLabel *plainLabel(const QString &text, int pixelSize, bool bold, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel guesses the format by default; plain text shows any tags as typed instead of
    // rendering them.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws its text with WindowText, so this one role is enough and the others stay as
    // they were.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace quendral::theme
