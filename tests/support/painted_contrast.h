#pragma once

// Contrast as a person sees it: measured on the pixels the widgets paint, in their window.
// Header only; its users link Qt Widgets.

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QSignalBlocker>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace quendral::test {

// WCAG 2 relative luminance and contrast ratio.
inline double relativeLuminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A picture of `area` (in the window's coordinates) as the window paints it, at device pixels.
inline QImage paintedArea(QWidget *window, const QRect &area)
{
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// The contrast of what `change` takes away from the widget's area: the window is photographed
// as it is and again with the change made (then undone), and every pixel that differs is set
// against the same pixel without it. The best of them is the ink's full colour: anti-aliased
// edges only ever come out fainter. Zero when the change painted nothing.
inline double contrastOfChange(QWidget *widget, const std::function<void()> &change, const std::function<void()> &undo)
{
    QWidget *window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const QImage with = paintedArea(window, area);
    change();
    const QImage without = paintedArea(window, area);
    undo();
    double best = 0;
    for (int y = 0; y < std::min(with.height(), without.height()); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(with.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(without.constScanLine(y));
        for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
            if (a[x] != b[x])
                best = std::max(best, contrastRatio(a[x], b[x]));
        }
    }
    return best;
}

struct ShownContrast {
    QString what;   // the text, or "check mark of <text>"
    double ratio = 0;
    double needed = 4.5;
};

// WCAG's large text (18 pt, or 14 pt bold) and symbols without a letter or digit need 3:1.
inline double neededFor(const QWidget *widget, const QString &text)
{
    const QFontInfo font(widget->font());
    const bool large = font.pixelSize() >= 24 || (font.bold() && font.pixelSize() >= 19);
    const bool symbol = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    return large || symbol ? 3.0 : 4.5;
}

// Every text of a shown, enabled label or button under `root` (itself included), and the check
// mark of every shown check box, each measured as painted. Disabled controls are left out, as
// the guidelines leave them.
inline QList<ShownContrast> shownContrasts(QWidget *root)
{
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    QList<ShownContrast> found;
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->visibleRegion().isEmpty())
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().trimmed().isEmpty()) {
            const QString text = label->text();
            found.append({text, contrastOfChange(label, [label] { label->setText(QString()); },
                                                 [label, text] { label->setText(text); }),
                          neededFor(label, text)});
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            const QString text = button->text();
            if (!text.trimmed().isEmpty()) {
                found.append({text, contrastOfChange(button, [button] { button->setText(QString()); },
                                                     [button, text] { button->setText(text); }),
                              neededFor(button, text)});
            }
            if (auto *box = qobject_cast<QCheckBox *>(button); box && box->isChecked()) {
                const auto toggle = [box] {
                    const QSignalBlocker quiet(box);
                    box->setChecked(!box->isChecked());
                };
                found.append({QStringLiteral("check mark of \"%1\"").arg(text), contrastOfChange(box, toggle, toggle), 3.0});
            }
        }
    }
    return found;
}

// The texts of `root` below their needed contrast, as "text 1.23:1 < 4.5", for a failure message.
inline QStringList faintTexts(QWidget *root)
{
    QStringList faint;
    for (const ShownContrast &c : shownContrasts(root)) {
        if (c.ratio < c.needed)
            faint.append(QStringLiteral("\"%1\" %2:1 < %3").arg(c.what.simplified().left(40)).arg(c.ratio, 0, 'f', 2).arg(c.needed));
    }
    return faint;
}

// The colour most of an area is painted with: a window's, dialog's or menu's background.
inline QRgb dominantColour(const QImage &image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] | 0xFF000000u];
    }
    const auto top = std::max_element(counts.begin(), counts.end(),
                                      [](const auto &a, const auto &b) { return a.second < b.second; });
    return top == counts.end() ? 0 : top->first;
}

} // namespace quendral::test
