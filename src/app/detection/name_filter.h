#pragma once

#include <QChar>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quendral {

// Whether a candidate text reads as a person's name: word lists reject streets, organisations,
// document vocabulary, dates and brands. The strict form (for capitalised word groups found in
// OCR lines) also demands a known given name; the relaxed form (for names the model returned)
// rejects role and title words instead and trusts the model on the rest.
bool isLikelyPersonName(const QString &candidate, bool relaxed = false);
// The strict form for a name signing a letter under its closing ("Sincerely," above "Linda
// Park"): its given name leads, and a place word may end it.
bool isLikelySignerName(const QString &candidate);
// The strict form for a given name and one place word that is a surname too ("Linda Park",
// "Amy Hill"), and nothing else: the caller vouches that nothing street-like stands around it.
bool isGivenNameAndPlaceSurname(const QString &candidate);

// What follows the role, label or title words that lead a capitalised word group ("Patient John
// Smith", "Loan Applicant Maria Lopez", "Mayor Richard Daley", "Given Names HAPPY"): the words up
// to the last of them, before any known given name, are not the name. Empty when no such word
// leads.
QString nameAfterLeadingRoles(const QString &candidate);

// Whether `label` is an identity card's own short label of a name field, "LN" or "FN" (a colon
// allowed), in its capitals and as a word of its own, with a capitalised `value` behind it.
bool isCardNameLabel(QStringView label, QStringView value);
// The card label `word` stands for as OCR reads it off a card's ground: "LN" or "FN" as they
// are, and "LN" whose L was read as "t", "l", "1" or "|" with a mark or two glued on ("tn»").
// Empty for any other word ("IN" and "TN" are words of their own).
QString cardNameLabelAsRead(QStringView word);

// Whether the run's first word, past salutations and titles, is a known given name, or the one
// behind a comma ("Smith, John"): the order of a name in running text.
bool givenNameLeads(const QString &candidate);

// True when any word, lower-cased, or its accent-free form is a known given name.
bool _hasKnownFirstName(const QStringList &words);

// Replaces each accented lower-case letter of accentMap by its plain letters; every other
// UTF-16 unit is kept.
QString _stripAccentsSimple(const QString &text);

// The filter's lower-case word sets, built once on first use.
const QSet<QString> &_salutationWords();
// Offices that stand before a name ("Mayor", "Senator"); never a name word themselves.
const QSet<QString> &_civicTitleWords();
// Whether a lower-case word is one of those titles or a salutation.
bool isTitleOrSalutation(const QString &lower);
const QSet<QString> &nameParticles();
const QSet<QString> &_roleTitleWords();
// Words that name the person a form is about ("Patient", "Insured"), never part of the name.
const QSet<QString> &_personLabelWords();
const QSet<QString> &_placeWords();
// The place words that are surnames as often ("Park", "Hill", "Lane"); "Street" or "Avenue" are
// never.
const QSet<QString> &placeSurnameWords();
// The labels of a name field ("last name", "given names"), and the words that make them up
// besides "name".
const QSet<QString> &_nameFieldLabels();
const QSet<QString> &_nameFieldLabelWords();
const QSet<QString> &_documentWords();
const QHash<QChar, QString> &accentMap();

} // namespace quendral
