// The category words rectangles are tagged with, and the counts a reply gives of them.
#include "detection/copilot_bridge.h"
#include "detection/mention_count.h"
#include "detection/redaction_intent.h"
#include "services/entity_kinds.h"

#include <QMap>

namespace quendral {

QString CopilotBridge::_tallyCategory(const RedactionIntent &intent)
{
    if (intent.label()) {
        const EntityKind *kind = entityKindOfLabel(intent.target());
        return kind ? kind->tallyKey : tally_key::unclassified;
    }
    // Exact text and any type without a kind of its own count with the names.
    static const QString names = entityKindOfType(entity_type::name)->tallyKey;
    const EntityKind *kind = intent.type() ? entityKindOfType(*intent.type()) : nullptr;
    return kind ? kind->tallyKey : names;
}

QHash<QString, int> CopilotBridge::_tallyByKey(const QHash<RectKey, QString> &categories) const
{
    QHash<QString, QMap<int, QSet<PageRect>>> byKind;
    for (auto it = categories.cbegin(); it != categories.cend(); ++it)
        byKind[it.value()][it.key().page].insert(it.key().rect);
    // Mentions, not their words: "Robert Chen" is one name, "(312) 555-0148" one phone number.
    QHash<QString, int> byKey;
    for (auto kind = byKind.cbegin(); kind != byKind.cend(); ++kind) {
        for (auto page = kind.value().cbegin(); page != kind.value().cend(); ++page)
            byKey[kind.key()] += mentionCount(pageWords(page.key()), page.value());
    }
    return byKey;
}

} // namespace quendral
