/*
 * Counts runs of neighbouring covered words, then adds the rects that lie on no word.
 */
#include "detection/mention_count.h"

namespace quendral {

int mentionCount(const QList<OcrElement> &words, const QSet<PageRect> &rects)
{
    QList<int> covered;
    QSet<PageRect> onWords;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (rects.contains(words.at(i).rect)) {
            covered.append(int(i));
            onWords.insert(words.at(i).rect);
        }
    }
    // With three rects of which two match words, the count starts at 1.
    int mentions = int(rects.size() - onWords.size());
    for (qsizetype k = 0; k < covered.size(); ++k) {
        // Relies on the words being in reading order.
        const bool continues = k > 0 && covered.at(k - 1) == covered.at(k) - 1
                               && words.at(covered.at(k)).lineIndex == words.at(covered.at(k - 1)).lineIndex;
        if (!continues)
            ++mentions;
    }
    return mentions;
}

} // namespace quendral
