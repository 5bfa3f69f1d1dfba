#pragma once

#include "detection/ordered_text_set.h"

namespace quendral {

// The texts one command matched, in the order first found; the reply lists the first few.
using MatchedTexts = OrderedTextSet;

} // namespace quendral
