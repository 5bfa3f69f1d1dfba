// What the engine does where the review is not built in yet: it says so.
#include "detection/copilot_bridge.h"
#include "detection/detection_error.h"
#include "detection/reply_texts.h"

namespace quendral {

QCoro::Task<IntentResult> CopilotBridge::_executeReview(RedactionIntent intent)
{
    Q_UNUSED(intent);
    co_return IntentResult{reply_text::notAvailableYet, std::nullopt, {}};
}

} // namespace quendral
