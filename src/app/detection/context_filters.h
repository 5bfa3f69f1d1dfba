#pragma once

#include "base/clock.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace quendral {

// Whether a hit may be covered, given the matched text and its context text (previous line,
// blank, the hit's line, blank, next line).
using ContextFilter = std::function<bool(const QString &matched, const QString &context)>;

// The strict person-name test the "Name" filter applies.
using PersonNamePredicate = std::function<bool(const QString &candidate)>;

// The filter of a command's entity type; an empty function for a type without one (every hit
// accepted). The clock is read by every "DOB" check and must outlive the filter.
ContextFilter contextFilter(const std::optional<QString> &type, PersonNamePredicate isLikelyPersonName,
                            const Clock &clock = Clock::system());

// Whether the text holds a date (MM/DD/YYYY, YYYY-MM-DD or "Month D, YYYY") lying strictly
// before the same day ten years ago. Out-of-range months and days roll over as calendar
// arithmetic does; a text without a date is not plausible.
bool _isDobPlausible(const QString &text, const Clock &clock = Clock::system());

// The filters' and the date reader's compiled patterns (for tests and diagnostics).
QList<QRegularExpression> contextFilterPatterns();

} // namespace quendral
