#include "detection/redaction_toggles.h"

#include "detection/ecma_text.h"
#include "detection/redaction_store.h"
#include "detection/text_target.h"

#include <algorithm>
#include <functional>

namespace quendral {

namespace {

using TextMatch = std::function<bool(const QString &text)>;

int toggleWhere(RedactionStore &store, int page, const TextMatch &matches, bool on, QSet<QString> &changedTexts)
{
    const QList<Redaction> boxes = store.detected(page);
    int count = 0;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        if (!matches(boxes[i].text) || store.isOn(boxes[i].id) == on)
            continue;
        store.setOn(boxes[i].id, on);
        changedTexts.insert(boxes[i].text);
        ++count;
    }
    return count;
}

} // namespace

int toggleRedactionsByText(RedactionStore &store, int page, const QString &text, bool on, QSet<QString> &changedTexts)
{
    // The words redact takes for this text on this page, by the same rules and fallbacks:
    // exact words first ("Kim," is "Kim", "Kimball," is not), looser ones only where no box's
    // text matches exactly.
    const TextTarget target(text);
    if (target.isEmpty()) {
        // Words clean to letters only; a text of none ("123-45-6789") is found as written.
        const QString t = ecmaTrimmed(text).toLower();
        if (t.isEmpty() || std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isLetter(); }))
            return 0;
        return toggleWhere(store, page, [&t](const QString &boxText) { return boxText.toLower().contains(t); }, on,
                           changedTexts);
    }
    const QList<Redaction> boxes = store.detected(page);
    using Rule = bool (TextTarget::*)(const QString &) const;
    for (const Rule rule : {Rule(&TextTarget::matchesTextExactly), Rule(&TextTarget::matchesTextLoosely),
                            Rule(&TextTarget::isCarriedBy)}) {
        const auto matches = [&target, rule](const QString &boxText) { return (target.*rule)(boxText); };
        if (std::any_of(boxes.cbegin(), boxes.cend(), [&matches](const Redaction &r) { return matches(r.text); }))
            return toggleWhere(store, page, matches, on, changedTexts);
    }
    return 0;
}

int toggleRedactionsByPattern(RedactionStore &store, int page, const QRegularExpression &pattern, bool on,
                              QSet<QString> &changedTexts)
{
    return toggleWhere(store, page, [&pattern](const QString &boxText) { return pattern.match(boxText).hasMatch(); },
                       on, changedTexts);
}

int toggleRedactionsAfterLabel(RedactionStore &store, int page, const QString &labelText, bool on,
                               QSet<QString> &changedTexts)
{
    const QString t = labelText.toLower();
    const QList<Redaction> boxes = store.detected(page);
    int count = 0;
    for (qsizetype j = 0; j + 1 < boxes.size(); ++j) {
        const QString label = boxes[j].text.toLower();
        if (!label.contains(t) || !(label.contains(QLatin1Char(':')) || label.size() < 30))
            continue;
        if (store.setOn(boxes[j + 1].id, on)) {
            changedTexts.insert(boxes[j + 1].text);
            ++count;
        }
    }
    return count;
}

} // namespace quendral
