/*
 * Helpers shared by the OCR tests: builders for the maps a host sends and for the elements
 * expected from them, text forms of results, and a switch for the debug log. The tests compare
 * results through their text forms, so a mismatch prints the differing values.
 */
#pragma once

#include "services/log_categories.h"
#include "services/ocr/ocr_result.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

Q_DECLARE_METATYPE(quendral::OcrResult)

inline QVariantMap box(const QString &text, QVariant x, QVariant y, QVariant width, QVariant height)
{
    return {{"text", text}, {"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// A box with optional keys. A value not given leaves its key out of the map rather than sending a
// null, so a test can also send a word without a line or a span.
inline QVariantMap word(const QString &text, QVariant x, QVariant y, QVariant width, QVariant height,
                        std::optional<int> lineIndex = {}, std::optional<int> charStart = {},
                        std::optional<int> charEnd = {})
{
    QVariantMap map = box(text, x, y, width, height);
    if (lineIndex)
        map.insert("lineIndex", *lineIndex);
    if (charStart)
        map.insert("charStart", *charStart);
    if (charEnd)
        map.insert("charEnd", *charEnd);
    return map;
}

inline quendral::OcrElement element(const QString &text, quendral::PageRect rect, std::optional<int> lineIndex = {},
                                    std::optional<int> charStart = {}, std::optional<int> charEnd = {})
{
    // The 0 is the angle, for level text, and the last field is the confidence, left unset.
    return {text, rect, lineIndex, charStart, charEnd, 0, std::nullopt};
}

inline QString describe(const std::optional<int> &value) { return value ? QString::number(*value) : QString("-"); }

// Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
// edges and angles. Confidence is added only where there is one.
inline QString describe(const quendral::OcrElement &e)
{
    return QString("%1 [%2 %3 %4 %5] line %6 span %7-%8 angle %9")
        .arg(e.text)
        .arg(e.rect.left, 0, 'g', 17)
        .arg(e.rect.top, 0, 'g', 17)
        .arg(e.rect.right, 0, 'g', 17)
        .arg(e.rect.bottom, 0, 'g', 17)
        .arg(describe(e.lineIndex), describe(e.charStart), describe(e.charEnd))
        .arg(e.angle, 0, 'g', 17) +
           (e.confidence ? QString(" confidence %1").arg(*e.confidence, 0, 'g', 17) : QString());
}

inline QStringList describe(const QList<quendral::OcrElement> &elements)
{
    QStringList out;
    for (const auto &e : elements)
        out << describe(e);
    return out;
}

// Every field, so a comparison failure shows what differs.
inline QStringList describe(const quendral::OcrResult &r)
{
    QStringList out{"fullText " + r.fullText,
                    "textAngle " + (r.textAngle ? QString::number(*r.textAngle, 'g', 17) : QString("-")),
                    QString("orientation ") + (r.orientationKnown ? "known" : "unknown")};
    for (const auto &line : r.lines)
        out << "line " + describe(line);
    for (const auto &w : r.words)
        out << "word " + describe(w);
    return out;
}

// Turns the OCR debug lines on while it lives (the test environment turns them off).
struct OcrDebugLog {
    // lcOcr() hands out a const category, and setEnabled is not const, hence the cast. The switch
    // holds for the whole process until the destructor turns it off.
    OcrDebugLog() { const_cast<QLoggingCategory &>(lcOcr()).setEnabled(QtDebugMsg, true); }
    ~OcrDebugLog() { const_cast<QLoggingCategory &>(lcOcr()).setEnabled(QtDebugMsg, false); }
    OcrDebugLog(const OcrDebugLog &) = delete;
    OcrDebugLog &operator=(const OcrDebugLog &) = delete;
};
