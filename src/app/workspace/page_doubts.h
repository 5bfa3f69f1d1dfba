#pragma once

#include <QList>
#include <QString>

namespace quendral {

// Pages (counted from 1, ascending) that may hold text nobody checked, by why. The export
// names them before it writes anything.
struct PageDoubts {
    QList<int> noWordsFound;       // OCR found no words on a page with ink
    QList<int> fewWordsFound;      // far fewer words than the page's ink suggests
    QList<int> drawnWithErrors;    // the PDF reported errors while the page was drawn
    QList<int> orientationUnknown; // the recogniser could not tell which way is up
    QList<int> writingUnread;      // writing no word covers, as values filled in by hand

    bool isEmpty() const
    {
        return noWordsFound.isEmpty() && fewWordsFound.isEmpty() && writingUnread.isEmpty() &&
               drawnWithErrors.isEmpty() && orientationUnknown.isEmpty();
    }
};

// "page 3" or "pages 3, 4".
QString pagesNamed(const QList<int> &pages);
// The lines that name the pages, one per kind of doubt, then what to do about them; empty
// when there is nothing to say.
QString pageDoubtsText(const PageDoubts &doubts);
// "Page 2 has errors in the PDF and may not show everything it holds." and its plural.
QString drawnWithErrorsText(const QList<int> &pages);

} // namespace quendral
