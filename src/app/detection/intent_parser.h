#pragma once

#include "detection/redaction_intent.h"

#include <QList>
#include <QRegularExpression>

#include <optional>

namespace quendral {

// The rule parser for chat commands: a verb, then a category, a labelled field or an exact
// text, optionally on one page. None when the rules do not understand the message. Pure: no
// state, no waiting; any text parses.
std::optional<RedactionIntent> parseRedactionIntent(const QString &message);

// The grammar's compiled patterns (for tests and diagnostics).
QList<QRegularExpression> intentGrammarPatterns();

} // namespace quendral
