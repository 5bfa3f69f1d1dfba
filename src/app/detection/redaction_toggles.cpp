/*
 * Switches a page's detected boxes on or off, or counts how many of them show black, choosing the
 * boxes by text, pattern, preceding label or category. Each call reads the page's detected list
 * once, and a selector turns it into indexes into that list. Those indexes go either to the step
 * that switches boxes by id or to the one that counts black rectangles, so they mean nothing
 * against another reading of the page. Toggling and counting by the same text, pattern or label
 * share one selector and so name the same boxes. Drawn boxes are never considered.
 */
#include "detection/redaction_toggles.h"

#include "detection/ecma_text.h"
#include "detection/redaction_store.h"
#include "detection/text_target.h"

#include <algorithm>
#include <functional>

namespace quendral {

namespace {

using TextMatch = std::function<bool(const QString &text)>;

// The page's detected boxes (by placing order) that a command names.
QList<qsizetype> boxesWhere(const QList<Redaction> &boxes, const TextMatch &matches)
{
    QList<qsizetype> taken;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (matches(boxes[i].text))
            taken.append(i);
    }
    return taken;
}

QList<qsizetype> boxesByText(const QList<Redaction> &boxes, const QString &text)
{
    // The words redact takes for this text on this page, by the same rules and fallbacks:
    // exact words first ("Kim," is "Kim", "Kimball," is not), looser ones only where no box's
    // text matches exactly.
    const TextTarget target(text);
    if (target.isEmpty()) {
        // Words clean to letters only; a text of none ("123-45-6789") is found as written.
        const QString t = ecmaTrimmed(text).toLower();
        // A text with a letter in it takes nothing here: the plain substring search below is only
        // for texts such as numbers, where "123-45-6789" also finds a box reading "No.
        // 123-45-6789".
        if (t.isEmpty() || std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); }))
            return {};
        return boxesWhere(boxes, [&t](const QString &boxText) { return boxText.toLower().contains(t); });
    }
    using Rule = bool (TextTarget::*)(const QString &) const;
    // The rules run from strictest to loosest, each over the whole page, and the first to take any
    // box decides. If the exact rule takes boxes 0 and 3, no other box is tried by a looser one.
    for (const Rule rule : {Rule(&TextTarget::matchesTextExactly), Rule(&TextTarget::matchesTextLoosely),
                            Rule(&TextTarget::isCarriedBy)}) {
        const QList<qsizetype> taken =
            boxesWhere(boxes, [&target, rule](const QString &boxText) { return (target.*rule)(boxText); });
        if (!taken.isEmpty())
            return taken;
    }
    return {};
}

QList<qsizetype> boxesByPattern(const QList<Redaction> &boxes, const QRegularExpression &pattern)
{
    return boxesWhere(boxes, [&pattern](const QString &boxText) { return pattern.match(boxText).hasMatch(); });
}

// The box placed right after one whose text holds the label (a label's value follows it).
QList<qsizetype> boxesAfterLabel(const QList<Redaction> &boxes, const QString &labelText)
{
    const QString t = labelText.toLower();
    QList<qsizetype> taken;
    // Stops one short of the end, as the last box has none after it to take.
    for (qsizetype j = 0; j + 1 < boxes.size(); ++j) {
        const QString label = boxes[j].text.toLower();
        // A text of 30 characters or more counts as a label only if it has a colon, which keeps
        // running text that merely mentions the word from taking its neighbour. With boxes "Name:"
        // and "Kim Lee", the label "name" matches at 0 and takes 1.
        if (label.contains(t) && (label.contains(QLatin1Char(':')) || label.size() < 30))
            taken.append(j + 1);
    }
    return taken;
}

// Returns how many boxes really changed and adds their texts to the caller's set, which is not
// cleared, so it can gather over several pages. Two changed boxes of equal text count as 2 but
// leave one entry. No command is opened here: unless the caller holds one, each switched box
// becomes an undo step of its own.
int toggle(RedactionStore &store, const QList<Redaction> &boxes, const QList<qsizetype> &taken, bool on,
           QSet<QString> &changedTexts)
{
    int count = 0;
    for (const qsizetype i : taken) {
        if (!store.setOn(boxes[i].id, on))
            continue;
        changedTexts.insert(boxes[i].text);
        ++count;
    }
    return count;
}

// Switched on is not enough: a box the user removed, or on a cleared page, shows no bar.
int countBlack(const RedactionStore &store, int page, const QList<Redaction> &boxes, const QList<qsizetype> &taken)
{
    const QSet<PageRect> black = store.blackRects(page);
    // The rectangle can stand for the box because a page holds each detected rectangle once.
    return int(std::count_if(taken.cbegin(), taken.cend(), [&](qsizetype i) { return black.contains(boxes[i].rect); }));
}

} // namespace

int toggleRedactionsByText(RedactionStore &store, int page, const QString &text, bool on, QSet<QString> &changedTexts)
{
    const QList<Redaction> boxes = store.detected(page);
    return toggle(store, boxes, boxesByText(boxes, text), on, changedTexts);
}

int toggleRedactionsByPattern(RedactionStore &store, int page, const QRegularExpression &pattern, bool on,
                              QSet<QString> &changedTexts)
{
    const QList<Redaction> boxes = store.detected(page);
    return toggle(store, boxes, boxesByPattern(boxes, pattern), on, changedTexts);
}

int toggleRedactionsAfterLabel(RedactionStore &store, int page, const QString &labelText, bool on,
                               QSet<QString> &changedTexts)
{
    const QList<Redaction> boxes = store.detected(page);
    return toggle(store, boxes, boxesAfterLabel(boxes, labelText), on, changedTexts);
}

int toggleRedactionsOfCategory(RedactionStore &store, int page, const std::optional<QString> &category, bool on,
                               QSet<QString> &changedTexts)
{
    const QList<Redaction> boxes = store.detected(page);
    QList<qsizetype> taken;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const std::optional<QString> tag = store.category(page, boxes[i].rect);
        // Without a category every tagged box is taken; a box the store gives no tag for is passed
        // over either way.
        if (tag && (!category || *tag == *category))
            taken.append(i);
    }
    return toggle(store, boxes, taken, on, changedTexts);
}

int countBlackByText(const RedactionStore &store, int page, const QString &text)
{
    const QList<Redaction> boxes = store.detected(page);
    return countBlack(store, page, boxes, boxesByText(boxes, text));
}

int countBlackByPattern(const RedactionStore &store, int page, const QRegularExpression &pattern)
{
    const QList<Redaction> boxes = store.detected(page);
    return countBlack(store, page, boxes, boxesByPattern(boxes, pattern));
}

int countBlackAfterLabel(const RedactionStore &store, int page, const QString &labelText)
{
    const QList<Redaction> boxes = store.detected(page);
    return countBlack(store, page, boxes, boxesAfterLabel(boxes, labelText));
}

} // namespace quendral
