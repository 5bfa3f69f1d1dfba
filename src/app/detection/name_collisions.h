#pragma once

#include "detection/collision_pages.h"
#include "services/ocr/ocr_result.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendral {

// The patterns that tell a civilian's place from a staff member's; case-insensitive.
struct CollisionPatterns {
    QRegularExpression civilianLabelPattern;
    QRegularExpression customerRosterPattern;
    QRegularExpression civilianRolePattern;
    QRegularExpression staffRolePattern;

    QList<QRegularExpression> all() const;
};
const CollisionPatterns &collisionPatterns();

// Which officers' full names also stand in civilian context, and on which pages (from 0).
CollisionPages detectCollisions(const QStringList &exemptNames, const QList<QList<OcrElement>> &pageLines);

// The same a piece at a time, so that a caller on the UI thread can yield between pieces: a
// page's line flags, or one name over every page.
class CollisionScan {
public:
    // Which of the patterns a line matches, worked out once for all names.
    struct LineFlags {
        bool civilianLabel = false;
        bool civilianRole = false;
        bool staffRole = false;
    };
    using LineFlagsList = QList<LineFlags>;

    CollisionScan(QStringList exemptNames, QList<QList<OcrElement>> pageLines);
    // Does the next piece; false once nothing is left.
    bool step();
    const CollisionPages &found() const { return m_found; }

private:
    enum class Stage { labels, names, roles, widening, done };
    // Moves past the piece just done; true when that ended the stage.
    bool advance(qsizetype count, Stage then);
    void findCivilianPages(const QString &name);
    void widen(const QString &name);

    QStringList m_names;
    QList<QList<OcrElement>> m_pageLines;
    Stage m_stage = Stage::labels;
    qsizetype m_next = 0;
    QList<LineFlagsList> m_flags; // labels only, then with the role patterns
    QList<bool> m_rosterPages;
    QStringList m_widened;
    CollisionPages m_found;
};

// The warning a name redaction's reply carries; none without collisions.
std::optional<QString> collisionWarningText(const CollisionPages &collisions);

// The words of a page that are words of a collision name (`nameWords`, at least 2 characters).
QList<int> collisionWordIndexes(const QStringList &cleaned, const QSet<QString> &nameWords);
// The words that a collision resolution blacks out: words of the name (at least 3 characters)
// on a row that shows neither an officer's title nor a badge.
QList<int> collisionResolutionIndexes(const QList<OcrElement> &words, const QSet<QString> &nameWords);

} // namespace quendral
