/*
 * Draws a fixed three-page PDF whose text is known beforehand, so that the stories can look for
 * exact values in it. The four lists run in step: entry n of each belongs to page n.
 */
#include "story_pdf.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace quendral::gui {

QString writeStoryPdf(const QString &path)
{
    const QStringList headings{QStringLiteral("Account statement"), QStringLiteral("Visit summary"),
                               QStringLiteral("Billing notice")};
    const QStringList mails{QStringLiteral("john.smith@example.com"), QStringLiteral("jane.doe@example.org"),
                            QStringLiteral("m.lopez@example.net")};
    const QStringList ssns{QStringLiteral("123-45-6789"), QStringLiteral("987-65-4321"), QStringLiteral("234-56-7890")};
    const QStringList names{QStringLiteral("Maria Lopez"), QStringLiteral("Robert Miller"), QStringLiteral("Linda Garcia")};

    QPdfWriter writer(path);
    // Small pages keep the 300 dpi renders and their OCR quick.
    writer.setPageSize(QPageSize(QSizeF(5.5, 3.5), QPageSize::Inch));
    // With no margins the painter's origin is the corner of the page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 300 dpi a page of 5.5 by 3.5 inches is 1650 by 1050 units, the scale of the text
    // positions below.
    writer.setResolution(300);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    // 46 pixels at 300 dpi are about 11 points.
    font.setPixelSize(46);
    painter.setFont(font);
    for (int page = 0; page < 3; ++page) {
        // The writer starts with its first page open; a call for page 0 would put an empty page in
        // front.
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(120, 170), headings[page]);
        painter.drawText(QPointF(120, 340), QStringLiteral("Contact: ") + mails[page]);
        painter.drawText(QPointF(120, 480), QStringLiteral("SSN: ") + ssns[page]);
        painter.drawText(QPointF(120, 620), QStringLiteral("Patient: ") + names[page]);
    }
    // Ending the painter finishes the file, so it is complete when the path is returned.
    painter.end();
    return path;
}

} // namespace quendral::gui
