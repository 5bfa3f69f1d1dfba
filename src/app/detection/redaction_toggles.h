#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <optional>

namespace quendral {

class RedactionStore;

// A redact or reveal of a text, a pattern or a labelled field on one page, over the detected
// boxes the page already holds: each switches on or off the boxes whose text it names, adds
// their texts to `changedTexts` and returns how many it switched.
int toggleRedactionsByText(RedactionStore &store, int page, const QString &text, bool on,
                           QSet<QString> &changedTexts);
int toggleRedactionsByPattern(RedactionStore &store, int page, const QRegularExpression &pattern, bool on,
                              QSet<QString> &changedTexts);
// The box placed right after one whose text holds the label (a label's value follows it).
int toggleRedactionsAfterLabel(RedactionStore &store, int page, const QString &labelText, bool on,
                               QSet<QString> &changedTexts);
// The boxes a pass tagged with `category` (since the last "Redact all PII" began), whatever
// their texts: a phone number placed as two words ("(312)", "555-0100") that no pattern finds
// in either word alone. Without a category, every tagged box.
int toggleRedactionsOfCategory(RedactionStore &store, int page, const std::optional<QString> &category, bool on,
                               QSet<QString> &changedTexts);

// How many of the boxes the same command would switch on already show black.
int countBlackByText(const RedactionStore &store, int page, const QString &text);
int countBlackByPattern(const RedactionStore &store, int page, const QRegularExpression &pattern);
int countBlackAfterLabel(const RedactionStore &store, int page, const QString &labelText);

} // namespace quendral
