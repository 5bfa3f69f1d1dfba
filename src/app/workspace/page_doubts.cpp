/*
 * Turns lists of page numbers into the sentences the user reads. pageDoubtsText() adds a line for
 * each list that is not empty, worded for one page or several, and ends with the advice on what to
 * do. pagesNamed() names the pages in the middle of a sentence, while drawnWithErrorsText() is a
 * full sentence that can also be shown alone. The numbers appear in the order given; nothing here
 * sorts them or drops duplicates.
 */
#include "workspace/page_doubts.h"

#include <QStringList>

namespace quendral {

namespace {

QString numbers(const QList<int> &pages)
{
    QStringList out;
    for (int page : pages)
        out.append(QString::number(page));
    return out.join(QStringLiteral(", "));
}

} // namespace

QString pagesNamed(const QList<int> &pages)
{
    // Only a size of exactly 1 is singular. An empty list would give the bare word "pages ", so
    // pageDoubtsText() tests each list before it asks for the name.
    return (pages.size() == 1 ? QStringLiteral("page ") : QStringLiteral("pages ")) + numbers(pages);
}

QString drawnWithErrorsText(const QList<int> &pages)
{
    if (pages.isEmpty())
        return {};
    const bool one = pages.size() == 1;
    return (one ? QStringLiteral("Page ") : QStringLiteral("Pages ")) + numbers(pages) +
           (one ? QStringLiteral(" has errors in the PDF and may not show everything it holds.")
                : QStringLiteral(" have errors in the PDF and may not show everything they hold."));
}

QString pageDoubtsText(const PageDoubts &doubts)
{
    QStringList lines;
    if (!doubts.noWordsFound.isEmpty())
        lines << QStringLiteral("OCR found no words on ") + pagesNamed(doubts.noWordsFound) +
                     (doubts.noWordsFound.size() == 1 ? QStringLiteral(", though it holds ink.")
                                                      : QStringLiteral(", though they hold ink."));
    if (!doubts.fewWordsFound.isEmpty())
        lines << QStringLiteral("OCR read far fewer words on ") + pagesNamed(doubts.fewWordsFound) +
                     (doubts.fewWordsFound.size() == 1 ? QStringLiteral(" than its ink suggests.")
                                                       : QStringLiteral(" than their ink suggests."));
    if (!doubts.writingUnread.isEmpty())
        lines << QStringLiteral("OCR could not read what looks like writing on ") + pagesNamed(doubts.writingUnread) +
                     QStringLiteral(", such as values filled in by hand.");
    if (!doubts.orientationUnknown.isEmpty())
        lines << QStringLiteral("It could not be told which way up ") + pagesNamed(doubts.orientationUnknown) +
                     (doubts.orientationUnknown.size() == 1 ? QStringLiteral(" lies, so its text may be misread.")
                                                            : QStringLiteral(" lie, so their text may be misread."));
    if (!doubts.drawnWithErrors.isEmpty())
        lines << drawnWithErrorsText(doubts.drawnWithErrors);
    // Without a doubt the advice is left out too, so an empty result means there is nothing to
    // show.
    if (lines.isEmpty())
        return {};
    return lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n\nText there was not checked for sensitive information and may be exported readable. "
                          "Review those pages and black out by hand what must stay hidden.");
}

} // namespace quendral
