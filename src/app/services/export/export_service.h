#pragma once

#include "base/clock.h"
#include "services/export/export_exception.h"
#include "services/export/export_page.h"
#include "services/export/redaction_log_page.h"
#include "services/page_rect.h"
#include "services/redaction.h"
#include "base/temp_folder.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quendral {

class ImagePdfWriter;

// Burns black-outs into page images and writes the image-only PDF into the documents folder;
// also writes the text of the CSV redaction log. Keeps nothing between calls.
class ExportService {
public:
    using Progress = std::function<void(int done, int total)>;

    // documentsFolder empty: the user's documents folder. Pages are composited and compressed
    // in memory, a bounded number at a time, so nothing of an export goes to the temporary
    // folder; it is kept for the callers that name it.
    explicit ExportService(TempFolder &tempFolder = TempFolder::instance(), Clock &clock = Clock::system(),
                           QString documentsFolder = {});

    // One entry per exported page; one without an image is skipped, but keeps its number.
    // Only the active black-outs of a page are burnt in and count as given to it.
    // Returns the path of the written PDF. Throws ExportException; a failed page fails the
    // whole export (the first failing page is named), and after any failure, or when the
    // returned task is dropped, nothing is left under the final name. Pages are made in
    // parallel and written as they are done; onProgress runs on the caller's thread.
    QCoro::Task<QString> generateImagePdf(QList<ExportPage> pages, QString fileName, Progress onProgress,
                                          bool unredactedCopy = false);

    static QString generateRedactionLogCsv(const QString &exportedAt, const QString &fileName,
                                           const QList<RedactionLogPage> &pages);

    // The steps of an export and of the log, public so tests can reach them.
    // The page image read by the shared page image reader, with its active black-outs burnt in
    // (RGB888).
    static QImage _compositePage(const QString &imagePath, const QList<Redaction> &redactions);
    static QString _buildOutputPath(const QString &documentsFolder, const QString &fileName, bool unredactedCopy,
                                    const QDateTime &localNow);
    // The writer of the export's PDF with its information entries, before any page is added.
    static ImagePdfWriter _exportPdfWriter(const QDateTime &createdAt, bool unredactedCopy = false);
    static void _fixProducer(ImagePdfWriter &writer);

    // A percentage of the log: clamped to 0..100 (not a number gives 100), one decimal, ties
    // away from zero.
    static QString _formatPercent(double value);
    // The axis-aligned bounds the log writes for a box turned by angle about its centre.
    static PageRect _turnedBounds(const PageRect &rect, double angle);
    static double _fullSin(double x);
    static double _fullCos(double x);

private:
    TempFolder m_tempFolder;
    Clock *m_clock;
    QString m_documentsFolder;
};

} // namespace quendral
