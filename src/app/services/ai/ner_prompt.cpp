/*
 * Builds the prompt that asks the model for personal names, cuts text into smaller pieces and
 * reads the names out of the model's reply. A message is the fixed instruction, the document text
 * and a fixed closing, in that order. The reply parser copes with code fences, surrounding prose
 * and a cut-off array, and gives an empty list when it finds nothing readable.
 */
#include "ner_prompt.h"

#include "services/ecma_regex.h"
#include "services/log_categories.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace quendral {

// Ends with an opening triple quote and a line break, so the document text must follow directly
// and nerClosing must close the quote.
const QString &nerInstruction()
{
    static const QString text = QString::fromUtf8(R"ner(You are a high-precision Named Entity Recognition (NER) engine trained strictly for privacy redaction. Your sole task is to identify individual human personal names within document text.

CRITICAL INSTRUCTION:
Extract ONLY the specific, individual human personal names (first names, last names, middle names, or full names of actual people).

STRICT EXCLUSION RULES (DO NOT EXTRACT):
1. DO NOT extract job titles, ranks, or roles (e.g., "Director", "Manager", "Officer", "Agent", "President", "Secretary", "Applicant", "Doctor", "Honorable"). However, you MUST still extract the personal name of anyone identified by a professional title such as "attorney", "doctor", "professor", or "counsel" — only the title word itself is excluded, never the person's name.
2. DO NOT extract agency, business, or organizational names (e.g., "Department of State", "Bureau of Consular Affairs", "United States", "LLC", "Court").
3. DO NOT extract geographic locations, cities, states, or countries (e.g., "Washington", "Oregon", "Lincoln", "California").
4. DO NOT extract form labels or prompt words (e.g., "Name:", "Full Name", "Signature:", "Printed Name").
5. DO NOT extract dates, case numbers, ID numbers, or addresses.

OUTPUT FORMAT:
Return a raw, valid JSON array of strings containing the exact, verbatim text substrings found in the input document. Do not include markdown formatting, code blocks, or explanations. If no personal names exist, return [].

### EXAMPLES

Input Document:
"UNITED STATES DEPARTMENT OF STATE
Bureau of Consular Affairs
Form DS-2019

Name of Applicant: Johnathan Michael Smith
Title: Senior Director of Operations
Approved by Officer Jane H. Doe in Washington on January 15, 2026."

Output:
["Johnathan Michael Smith", "Jane H. Doe"]

Input Document:
"State of Oregon Circuit Court.
Case No. 24-CV-8891.
Plaintiff City of Lincoln vs. Defendant Robert Lee Johnson."

Output:
["Robert Lee Johnson"]

### END EXAMPLES

Input Document:
"""
)ner");
    return text;
}

// The leading line break puts the closing quote on its own line, whether or not the text ends with
// one.
const QString &nerClosing()
{
    static const QString text = QStringLiteral("\n\"\"\"\n\nOutput:");
    return text;
}

QString nerMessage(const QString &text) { return nerInstruction() + text + nerClosing(); }

// Empty parts are kept, so joining with the same separator restores the text: "a\n\nb" gives "a",
// "" and "b". Empty text gives one empty line, not an empty list. The same holds for lineWords and
// spaces.
QStringList pageLines(const QString &text) { return text.split(u'\n'); }

QStringList lineWords(const QString &line) { return line.split(u' '); }

// Cuts at the line break nearest the middle, or at the nearest space when there is no line break
// at all. "ab cd ef" has its middle at 4 and spaces at 2 and 5, so it gives "ab cd" and "ef". On a
// tie the earlier separator wins.
std::pair<QString, QString> halvePiece(const QString &text)
{
    const qsizetype middle = text.size() / 2;
    for (const QChar separator : {QChar(u'\n'), QChar(u' ')}) {
        const qsizetype before = middle > 0 ? text.lastIndexOf(separator, middle) : -1;
        const qsizetype after = text.indexOf(separator, middle);
        qsizetype cut = -1;
        if (before >= 0 && after >= 0)
            cut = (middle - before) <= (after - middle) ? before : after;
        else
            cut = before >= 0 ? before : after;
        // The separator itself belongs to neither half. One half is empty when the separator is
        // the first or last character.
        if (cut >= 0)
            return {text.left(cut), text.mid(cut + 1)};
    }
    // Without a separator the cut falls in the middle, moved back by one if it would split a
    // surrogate pair: one letter, an emoji and one letter are cut after the first letter. A single
    // character, or a lone pair, comes back whole in the second half with the first empty, so
    // repeated halving needs its own stop.
    qsizetype cut = middle;
    if (cut > 0 && cut < text.size() && text.at(cut).isLowSurrogate())
        --cut;
    return {text.left(cut), text.mid(cut)};
}

QStringList parseNameList(const QString &reply)
{
    static const QRegularExpression fenceOpen = ecmaRegex(QStringLiteral("`+json?\\s*"));
    static const QRegularExpression backticks = ecmaRegex(QStringLiteral("`+"));
    static const QRegularExpression quoted = ecmaRegex(QStringLiteral("\"([^\"\\\\\\n]{2,80})\""));

    QString text = reply;
    // The fence with its language word goes first; removing the backticks alone would leave that
    // word in the text.
    text.remove(fenceOpen);
    text.remove(backticks);
    text = text.trimmed();

    const qsizetype open = text.indexOf(u'[');
    const qsizetype close = text.lastIndexOf(u']');
    // The array was opened but not closed, as when the reply hits its token limit. Complete quoted
    // strings are still taken: ["Ann Lee", "Bo gives "Ann Lee" and drops the unfinished one.
    // Strings with a backslash, or outside 2 to 80 characters, are not matched.
    if (open >= 0 && (close < 0 || close < open)) {
        QStringList names;
        auto it = quoted.globalMatch(text.mid(open));
        while (it.hasNext()) {
            const QString name = it.next().captured(1).trimmed();
            if (!name.isEmpty())
                names << name;
        }
        qCDebug(lcAi).noquote() << QStringLiteral("NER output truncated; salvaged %1 name(s).").arg(names.size());
        return names;
    }
    if (open < 0) {
        qCDebug(lcAi).noquote() << "No JSON array found in NER output.";
        return {};
    }
    QJsonParseError error{};
    // Taking the first "[" to the last "]" leaves out prose before and after the array. If that
    // span is not valid JSON, no names are salvaged from it.
    const QJsonDocument doc = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCDebug(lcAi).noquote() << "NER JSON parse failed: " + error.errorString();
        return {};
    }
    if (!doc.isArray())
        return {};
    QStringList names;
    // Other kinds of element are turned into text rather than failing the list, while null stays
    // empty and is dropped: ["Ann", 7, null] gives "Ann" and "7". Order and duplicates are kept.
    for (const QJsonValue &element : doc.array()) {
        QString name;
        if (element.isString())
            name = element.toString();
        else if (element.isDouble())
            name = QString::number(element.toDouble());
        else if (element.isBool())
            name = element.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else if (element.isArray())
            name = QString::fromUtf8(QJsonDocument(element.toArray()).toJson(QJsonDocument::Compact));
        else if (element.isObject())
            name = QString::fromUtf8(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
        name = name.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

} // namespace quendral
