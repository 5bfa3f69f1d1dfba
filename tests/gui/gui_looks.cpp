/*
 * Judges windows by their painted pixels and their geometry and hands back a description of what
 * is wrong, empty when nothing is. The colour checks work on the painted widget and take their
 * measures from the helpers in test::, while outOfReach() walks shownWidgets() and compares
 * rectangles in global coordinates. For the colour checks a null widget gives a non-empty answer,
 * so a test that found nothing to measure fails.
 */
#include "gui_looks.h"

#include "gui_input.h"
#include "painted_contrast.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace quendral::gui {

QStringList faintIn(QWidget *root)
{
    return root ? test::faintTexts(root) : QStringList{QStringLiteral("<nothing shown>")};
}

QString notDarkAndReadable(QWidget *top)
{
    if (!top)
        return QStringLiteral("<nothing shown>");
    // RGB32 fixes the layout at four bytes a pixel, which lets the loop below read each scan line
    // as QRgb values.
    const QImage painted = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = test::dominantColour(painted);
    // Relative luminance runs from 0 for black to 1 for white. By the usual sRGB formula a grey of
    // #202020 gives about 0.014 and passes, while #404040 gives about 0.051 and counts as light.
    if (test::relativeLuminance(background) > 0.05)
        return QStringLiteral("%1 is painted light: %2").arg(QString::fromLatin1(top->metaObject()->className()),
                                                               QColor(background).name());
    // Holds the strongest contrast that a single pixel reaches against the background. It shows
    // that something readable is painted, not that each text is; faintIn() is there for that.
    double ink = 0;
    for (int y = 0; y < painted.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(painted.constScanLine(y));
        for (int x = 0; x < painted.width(); ++x)
            ink = std::max(ink, test::contrastRatio(line[x], background));
    }
    if (ink < 4.5)
        return QStringLiteral("%1: its text is %2:1 on its background")
            .arg(QString::fromLatin1(top->metaObject()->className()))
            .arg(ink, 0, 'f', 2);
    return {};
}

namespace {

// Looks for a scroll area's viewport among the parents, up to the window. The scroll area's own
// scroll bars sit beside the viewport, not in it, so they do not count as scrolled contents.
bool scrolls(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(up->parentWidget()); area && area->viewport() == up)
            return true;
    }
    return false;
}

QString describe(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text().isEmpty() ? button->accessibleName() : button->text();
    return QStringLiteral("\"%1\" (%2)").arg(text.simplified().left(30), QString::fromLatin1(widget->metaObject()->className()));
}

} // namespace

QStringList outOfReach()
{
    QStringList cut;
    for (QWidget *widget : shownWidgets()) {
        const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) ||
                             (qobject_cast<QLabel *>(widget) && !static_cast<QLabel *>(widget)->text().isEmpty());
        // Windows are measured whatever they hold. Plain containers are passed over, since a cut
        // container matters through the controls in it.
        if (!widget->isWindow() && (!control || scrolls(widget)))
            continue;
        const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        const QScreen *screen = widget->screen();
        // Without a screen the area is empty, and what is measured against it is reported as cut.
        const QRect area = screen ? screen->availableGeometry() : QRect();
        if (widget->isWindow()) {
            // The frame geometry takes in the title bar and borders, so a window whose frame alone
            // hangs over the edge is reported too.
            if (!area.contains(widget->frameGeometry()))
                cut.append(QStringLiteral("window %1 %2,%3 %4x%5 on %6x%7")
                               .arg(describe(widget)).arg(widget->x()).arg(widget->y()).arg(widget->width())
                               .arg(widget->height()).arg(area.width()).arg(area.height()));
            continue;
        }
        // Cut by any box it sits in, up to its window.
        QRect shownPart = global;
        // Shrinks the rectangle to what each parent leaves of it. A button 100 wide at x 950 in a
        // window 1000 wide keeps 50, differs from its full rectangle and is reported.
        for (const QWidget *up = widget->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
            shownPart &= QRect(up->mapToGlobal(QPoint(0, 0)), up->size());
        shownPart &= area;
        if (shownPart != global)
            cut.append(describe(widget));
    }
    return cut;
}

} // namespace quendral::gui
