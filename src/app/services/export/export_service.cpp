/*
 * Turns a list of pages into one image PDF with the active black-outs burnt in, and returns its
 * path. generateImagePdf checks the pages on the calling thread, then gives an ImagePdfWriter one
 * callback per page and moves that writer into a worker, which writes the file. Progress comes
 * back through ProgressRelay, whose closed flag also serves as the writer's cancel flag, so one
 * step ends both. Standard exceptions from making pages or writing the file reach the caller as
 * ExportException.
 */
#include "export_service.h"

#include "image_pdf_writer.h"
#include "page_compositor.h"
#include "write_failure.h"

#include "services/ecma_regex.h"
#include "services/page_image_reader.h"
#include "services/log_categories.h"
#include "services/worker_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace quendral {

namespace {

QString errorText(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

// Matches the last dot and what follows it: "scan.v2.pdf" loses ".pdf" and keeps ".v2". A name
// without a dot stays whole.
const QRegularExpression &lastExtension()
{
    static const QRegularExpression pattern = ecmaRegex(QStringLiteral("\\.[^.]+$"));
    return pattern;
}

// Carries calls from a worker to a context object of the caller's thread, until closed: the
// context is never touched from the worker, only posted to while the relay is open.
class ProgressRelay {
public:
    explicit ProgressRelay(QObject *context) : m_context(context) {}

    void post(std::function<void()> call)
    {
        // Held over both the check and the posting, so close() cannot finish between them and
        // leave a call going to a destroyed context.
        std::lock_guard lock(m_mutex);
        if (!m_closed->load())
            QMetaObject::invokeMethod(m_context, std::move(call), Qt::QueuedConnection);
    }
    // Once this returns, no further call is posted; it waits for a post already under way.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed->store(true);
    }
    std::shared_ptr<const std::atomic_bool> closed() const { return m_closed; }

private:
    QObject *m_context;
    std::mutex m_mutex;
    // Shared, so a holder of closed() can still read the flag after the relay is gone.
    std::shared_ptr<std::atomic_bool> m_closed = std::make_shared<std::atomic_bool>(false);
};

} // namespace

ExportService::ExportService(TempFolder &tempFolder, Clock &clock, QString documentsFolder)
    : m_tempFolder(tempFolder), m_clock(&clock), m_documentsFolder(std::move(documentsFolder))
{
}

QImage ExportService::_compositePage(const QString &imagePath, const QList<Redaction> &redactions)
{
    PageImageRead read = readPageImage(imagePath);
    if (!read.ok())
        throw ExportException(read.error);
    return PageCompositor::composite(std::move(read.image), redactions);
}

QString ExportService::_buildOutputPath(const QString &documentsFolder, const QString &fileName, bool unredactedCopy,
                                        const QDateTime &localNow)
{
    // Splits at both kinds of slash, so only the last part of a path given as the name is used. An
    // empty name still yields one entry, which constLast() needs.
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QString base = fileName.split(separators).constLast();
    base.remove(lastExtension());
    // For 9:05:07 on 3 March 2025 and "scan.pdf" the file is redacted_20250303-090507-scan.pdf.
    const QString stamp = QString::number(localNow.date().year()) + localNow.toString(QStringLiteral("MMdd-HHmmss"));
    const QString prefix = unredactedCopy ? QStringLiteral("unredacted_copy_") : QStringLiteral("redacted_");
    return QDir(documentsFolder).filePath(prefix + stamp + QLatin1Char('-') + base + QStringLiteral(".pdf"));
}

void ExportService::_fixProducer(ImagePdfWriter &writer)
{
    if (writer.hasInfo())
        writer.setInfoText("Producer", kPdfProducer);
}

ImagePdfWriter ExportService::_exportPdfWriter(const QDateTime &createdAt, bool unredactedCopy)
{
    ImagePdfWriter writer;
    writer.setInfoText("Author", kPdfAuthor);
    writer.setInfoText("Creator", kPdfCreator);
    // A copy without black-outs never calls itself redacted.
    writer.setInfoText("Title", unredactedCopy ? "Unredacted copy" : "Redacted document");
    _fixProducer(writer);
    writer.setInfoDate("CreationDate", createdAt);
    return writer;
}

QCoro::Task<QString> ExportService::generateImagePdf(QList<ExportPage> pages, QString fileName, Progress onProgress,
                                                     bool unredactedCopy)
{
    // Copies, so nothing here depends on this object after a suspension.
    Clock *const clock = m_clock;
    QString documentsFolder = m_documentsFolder;
    const int total = int(pages.size());

    // Indexes into the full list, so page numbers survive the skipping of pages without an image:
    // of three pages with the second lacking one, this holds 0 and 2.
    QList<int> positions;
    for (int position = 0; position < total; ++position) {
        if (pages.at(position).page.hasImage())
            positions.append(position);
    }
    if (positions.isEmpty())
        throw ExportException(QStringLiteral("Nothing to export: no page has an image."));

    // Every page with a path goes into the PDF or fails the export, so the check needs no
    // page made first.
    for (const int position : std::as_const(positions)) {
        const ExportPage &page = pages.at(position);
        const bool given = std::any_of(page.redactions.cbegin(), page.redactions.cend(),
                                       [](const Redaction &redaction) { return redaction.isActive(); });
        const int expected = page.expectedCount;
        // Fails only when no active black-out is left: 3 expected and 1 active passes, 3 expected
        // and only inactive ones does not.
        if (expected > 0 && !given) {
            throw ExportException(QStringLiteral("Export safety check failed: page %1 expected %2 redaction rects but "
                                                 "the export pipeline received 0. Aborting to prevent exporting "
                                                 "unredacted content.")
                                      .arg(position + 1)
                                      .arg(expected));
        }
    }

    if (documentsFolder.isEmpty())
        documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documentsFolder.isEmpty() || !QDir().mkpath(documentsFolder))
        throw ExportException(QStringLiteral("Cannot create the documents folder %1.").arg(documentsFolder));
    const QString outputPath = _buildOutputPath(documentsFolder, fileName, unredactedCopy, clock->now());

    ImagePdfWriter writer = _exportPdfWriter(clock->now().toUTC(), unredactedCopy);
    for (const int position : std::as_const(positions)) {
        // Captures its own copy of the page, since the callback may run in the worker.
        writer.addPage([page = pages.at(position), position] {
            try {
                return PdfPageImage::fromPixels(_compositePage(page.page.imagePath, page.redactions));
            } catch (const std::exception &e) {
                const QString message =
                    QStringLiteral("Failed to prepare page %1: %2").arg(position + 1).arg(errorText(e));
                qCWarning(lcExport).noquote() << "ExportService:" << message;
                // Rethrown as ExportException so that the handler around the worker passes it on,
                // without taking it for a file problem.
                throw ExportException(message);
            }
        });
    }

    // Progress comes from the writing thread and is shown on this one. Posted calls reach
    // this frame before the worker's end resumes it; a dropped export closes the relay, and
    // its worker stops at the next page.
    QObject progressContext;
    const auto relay = std::make_shared<ProgressRelay>(&progressContext);
    // Declared after progressContext and so destroyed before it: the relay is closed while the
    // context still exists, on return, on a throw and when the coroutine is dropped.
    const auto close = qScopeGuard([relay] { relay->close(); });
    writer.setPageWritten([relay, onProgress, positions, total](int written) {
        // written counts from 1. With positions 0 and 2 of three pages, the second call reports 3
        // of 3.
        if (onProgress)
            relay->post([onProgress, done = positions.at(written - 1) + 1, total] { onProgress(done, total); });
    });
    writer.setCancelFlag(relay->closed());

    try {
        // Moves the writer away, so its pages, progress callback and cancel flag must all be set
        // before this.
        auto job = [writer = std::move(writer), outputPath]() mutable { writer.writeFile(outputPath); };
        co_await runInWorker(std::move(job));
    } catch (const ExportException &) {
        throw;
    } catch (const std::exception &e) {
        // A page's failure came as ExportException: what is left is the writing of the file.
        const QString text = errorText(e);
        throw ExportException(text, folderWriteProblem(text, documentsFolder));
    }

    qCDebug(lcExport).noquote() << QStringLiteral("ExportService: Redacted PDF saved → %1 (%2 bytes)")
                                       .arg(outputPath)
                                       .arg(QFileInfo(outputPath).size());
    co_return outputPath;
}

} // namespace quendral
