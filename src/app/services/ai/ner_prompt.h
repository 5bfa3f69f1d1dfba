#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace quendral {

// The name-extraction instruction (1,960 characters, ending in a line of three quotes) and the
// closing text (13 characters) that follows the page text.
const QString &nerInstruction();
const QString &nerClosing();
// Instruction + text + closing: the one user message of a name extraction.
QString nerMessage(const QString &text);

// The pieces a long page is cut into, smallest first: its lines, and the words of a line.
QStringList pageLines(const QString &text);
QStringList lineWords(const QString &line);
// A piece cut in two: at the line break nearest its middle, else at the space nearest its
// middle, else in the middle (never inside a surrogate pair). The cut character is dropped.
std::pair<QString, QString> halvePiece(const QString &text);

// The names in a model reply to the instruction: a JSON array of texts, maybe fenced, maybe cut
// off. Diagnostics name counts only.
QStringList parseNameList(const QString &reply);

} // namespace quendral
