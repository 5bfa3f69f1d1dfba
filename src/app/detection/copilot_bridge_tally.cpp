// The category words rectangles are tagged with.
#include "detection/copilot_bridge.h"
#include "detection/redaction_intent.h"
#include "services/entity_kinds.h"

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

} // namespace quendral
