// TesseractOcrEngine's second read: the lines of small letters that the page's own read left out.

#include "tesseract_ocr_engine.h"

#include "letter_height.h"
#include "unread_ink.h"

#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

QRect unreadWordBox(const RecognisedWord &word)
{
    return QRectF(word.x, word.y, word.width, word.height).toAlignedRect();
}

// A box read in the enlarged part, in the page's pixels: outwards to whole pixels.
QRect partToPage(const QRect &box, QPointF scale, QPoint origin)
{
    const int left = int(std::floor(box.x() / scale.x()));
    const int top = int(std::floor(box.y() / scale.y()));
    const int right = int(std::ceil((box.x() + box.width()) / scale.x()));
    const int bottom = int(std::ceil((box.y() + box.height()) / scale.y()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(origin);
}

QLineF partToPage(const QLineF &line, QPointF scale, QPoint origin)
{
    if (line.isNull())
        return line;
    const auto point = [&](QPointF p) { return QPointF(p.x() / scale.x(), p.y() / scale.y()) + QPointF(origin); };
    return QLineF(point(line.p1()), point(line.p2()));
}

// Where a line whose top stands at `top` comes in reading order: after the last line that
// starts above it.
qsizetype unreadLinePlace(const QList<RecognisedLine> &lines, float top)
{
    for (qsizetype i = lines.size(); i > 0; --i) {
        const QList<RecognisedWord> &words = lines[i - 1].words;
        if (!words.isEmpty() && words.first().y <= top)
            return i;
    }
    return 0;
}

} // namespace

void TesseractOcrEngine::readUnreadInk(Layout &layout)
{
    if (!m_api || !layout.orientationKnown || layout.lines.isEmpty() || layout.pixels.isNull())
        return;
    QList<QRect> read;
    for (const RecognisedLine &line : std::as_const(layout.lines))
        for (const RecognisedWord &word : line.words)
            read.append(unreadWordBox(word));
    const QList<UnreadInk::Region> regions =
        layout.letters ? UnreadInk::of(layout.pixels, read, *layout.letters) : UnreadInk::of(layout.pixels, read);
    if (regions.isEmpty())
        return;
    // A part holds a line or a few lines of one block, and is read as one: laying it out as a page
    // is what lost them.
    m_api->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    struct RestoreMode {
        tesseract::TessBaseAPI *api;
        ~RestoreMode() { api->SetPageSegMode(tesseract::PSM_AUTO); }
    } restore{m_api.get()};
    for (const UnreadInk::Region &region : regions) {
        const double enlargement = LetterHeight::partEnlargement(region.letters);
        QImage part = layout.pixels.copy(region.box);
        if (enlargement > 1)
            part = part.scaled(qRound(part.width() * enlargement), qRound(part.height() * enlargement), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation)
                       .convertToFormat(layout.pixels.format());
        if (part.isNull())
            continue;
        const QPointF scale(double(part.width()) / region.box.width(), double(part.height()) / region.box.height());
        BandReading band = readBand(part, QPoint());
        for (qsizetype l = 0; l < band.lines.size(); ++l) {
            RecognisedLine line;
            QList<InkWord> inks;
            for (qsizetype w = 0; w < band.lines[l].words.size(); ++w) {
                RecognisedWord word = band.lines[l].words[w];
                const QRect box = partToPage(unreadWordBox(word), scale, region.box.topLeft());
                if (std::any_of(read.cbegin(), read.cend(), [&box](const QRect &other) { return other.intersects(box); }))
                    continue;
                word.x = float(box.x());
                word.y = float(box.y());
                word.width = float(box.width());
                word.height = float(box.height());
                inks.append(InkWord{box, partToPage(band.words[l][w].baseline, scale, region.box.topLeft())});
                read.append(box);
                line.text += (line.text.isEmpty() ? QString() : QStringLiteral(" ")) + word.text;
                line.words.append(word);
            }
            if (line.words.isEmpty())
                continue;
            const qsizetype place = unreadLinePlace(layout.lines, line.words.first().y);
            layout.lines.insert(place, line);
            layout.words.insert(place, inks);
        }
    }
}

} // namespace quendral
