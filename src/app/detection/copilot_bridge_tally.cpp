// The category words rectangles are tagged with, and the counts a reply gives of them.
#include "detection/copilot_bridge.h"
#include "detection/name_mentions.h"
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
    static const QString names = entityKindOfType(entity_type::name)->tallyKey;
    QHash<QString, int> byKey;
    QMap<int, QSet<PageRect>> nameRects;
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        if (it.value() == names)
            nameRects[it.key().page].insert(it.key().rect);
        else
            ++byKey[it.value()];
    }
    // People, not their words: "Robert Chen" is one name.
    for (auto it = nameRects.cbegin(); it != nameRects.cend(); ++it)
        byKey[names] += nameMentionCount(pageWords(it.key()), it.value());
    return byKey;
}

} // namespace quendral
