// What the engine does where the person-name pass and the collision resolution are not built
// in yet: it says so, and finds nothing in their name.
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/reply_texts.h"

namespace quendral {

QCoro::Task<int> CopilotBridge::_executeGemmaNameRedaction(NameProgressCallback onNameSubProgress)
{
    Q_UNUSED(onNameSubProgress);
    throw PassUnavailable();
    co_return 0;
}

std::optional<QString> CopilotBridge::_buildCollisionWarning()
{
    return std::nullopt;
}

QCoro::Task<IntentResult> CopilotBridge::_resolveCollision(QString name)
{
    Q_UNUSED(name);
    co_return IntentResult{reply_text::notAvailableYet, std::nullopt, {}};
}

} // namespace quendral
