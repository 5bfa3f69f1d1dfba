#include "export_service.h"

#include "image_pdf_writer.h"
#include "page_compositor.h"

#include "services/ecma_regex.h"
#include "services/log_categories.h"
#include "services/worker_task.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>

namespace quendral {

namespace {

// Deletes the export's raw files however the export ends.
class RawFiles {
public:
    RawFiles() = default;
    RawFiles(const RawFiles &) = delete;
    RawFiles &operator=(const RawFiles &) = delete;
    ~RawFiles() { removeAll(); }

    void add(const QString &path) { m_paths.append(path); }
    void removeAll()
    {
        for (const QString &path : std::as_const(m_paths))
            QFile::remove(path);
        m_paths.clear();
    }

private:
    QStringList m_paths;
};

QString errorText(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

const QRegularExpression &lastExtension()
{
    static const QRegularExpression pattern = ecmaRegex(QStringLiteral("\\.[^.]+$"));
    return pattern;
}

} // namespace

ExportService::ExportService(TempFolder &tempFolder, Clock &clock, QString documentsFolder)
    : m_tempFolder(tempFolder), m_clock(&clock), m_documentsFolder(std::move(documentsFolder))
{
}

ExportService::PageSpec ExportService::_compositePageToTemp(const QString &imagePath, const QList<PageRect> &rects,
                                                            const QList<double> &angles,
                                                            const TempFolder &tempFolder, qint64 startMs,
                                                            int position)
{
    QByteArray rgb;
    QSize size;
    {
        QImageReader reader(imagePath);
        reader.setAutoTransform(true);
        const QImage page = reader.read();
        if (page.isNull())
            throw ExportException(QStringLiteral("cannot read the page image: %1").arg(reader.errorString()));
        const QImage composite = PageCompositor::composite(page, rects, angles);
        size = composite.size();
        const qsizetype rowBytes = qsizetype(size.width()) * 3;
        rgb = QByteArray(rowBytes * size.height(), Qt::Uninitialized);
        for (int y = 0; y < size.height(); ++y)
            std::copy_n(composite.constScanLine(y), rowBytes, rgb.data() + y * rowBytes);
    }
    const QString rawPath =
        tempFolder.writeFile(QStringLiteral("quendral_export_%1_p%2_").arg(startMs).arg(position), QStringLiteral(".raw"), rgb);
    return PageSpec{rawPath, false, size.width(), size.height()};
}

QString ExportService::_buildOutputPath(const QString &documentsFolder, const QString &fileName, bool unredactedCopy,
                                        const QDateTime &localNow)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QString base = fileName.split(separators).constLast();
    base.remove(lastExtension());
    const QString stamp = QString::number(localNow.date().year()) + localNow.toString(QStringLiteral("MMdd-HHmmss"));
    const QString prefix = unredactedCopy ? QStringLiteral("unredacted_copy_") : QStringLiteral("redacted_");
    return QDir(documentsFolder).filePath(prefix + stamp + QLatin1Char('-') + base + QStringLiteral(".pdf"));
}

void ExportService::_fixProducer(ImagePdfWriter &writer)
{
    if (writer.hasInfo())
        writer.setInfoText("Producer", kPdfProducer);
}

void ExportService::_buildPdfInWorker(const QList<PageSpec> &pages, const QString &outputPath,
                                      const QDateTime &createdAt)
{
    ImagePdfWriter writer;
    writer.setInfoText("Author", kPdfAuthor);
    writer.setInfoText("Creator", kPdfCreator);
    writer.setInfoText("Title", "Redacted document");
    _fixProducer(writer);
    writer.setInfoDate("CreationDate", createdAt);

    for (const PageSpec &page : pages) {
        QFile raw(page.rawPath);
        if (!raw.open(QIODevice::ReadOnly))
            throw ExportException(QStringLiteral("Cannot read a composited page: %1").arg(raw.errorString()));
        writer.addRgbPage(raw.readAll(), page.width, page.height);
    }
    const QByteArray bytes = writer.save();

    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw ExportException(QStringLiteral("Cannot write the PDF file %1: %2").arg(outputPath, out.errorString()));
}

QCoro::Task<QString> ExportService::generateImagePdf(QStringList imagePaths, QString fileName,
                                                     QList<int> expectedRectCounts, Progress onProgress,
                                                     QList<QList<double>> anglesPerPage,
                                                     QList<QList<PageRect>> rectsPerPage, bool unredactedCopy)
{
    // Copies, so nothing here depends on this object after a suspension.
    const TempFolder tempFolder = m_tempFolder;
    Clock *const clock = m_clock;
    QString documentsFolder = m_documentsFolder;

    RawFiles rawFiles;
    QList<PageSpec> pages;
    QList<int> positions;
    const qint64 startMs = clock->now().toMSecsSinceEpoch();
    const int total = int(imagePaths.size());

    for (int position = 0; position < total; ++position) {
        const QString imagePath = imagePaths.at(position);
        if (imagePath.isEmpty())
            continue;
        const QList<PageRect> rects = rectsPerPage.value(position);
        const QList<double> angles = anglesPerPage.value(position);
        try {
            auto job = [=] { return _compositePageToTemp(imagePath, rects, angles, tempFolder, startMs, position); };
            const PageSpec page = co_await runInWorker(std::move(job));
            rawFiles.add(page.rawPath);
            pages.append(page);
            positions.append(position);
        } catch (const std::exception &e) {
            const QString message = QStringLiteral("Failed to prepare page %1: %2").arg(position + 1).arg(errorText(e));
            qCWarning(lcExport).noquote() << "ExportService:" << message;
            throw ExportException(message);
        }
        if (onProgress)
            onProgress(position + 1, total);
        // Lets the UI repaint the progress between pages.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }

    if (pages.isEmpty())
        throw ExportException(QStringLiteral("Nothing to export: no page has an image."));

    for (const int position : std::as_const(positions)) {
        const int expected = expectedRectCounts.value(position);
        if (expected > 0 && rectsPerPage.value(position).isEmpty()) {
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
    const QDateTime createdAt = clock->now().toUTC();

    try {
        auto job = [pages, outputPath, createdAt] { _buildPdfInWorker(pages, outputPath, createdAt); };
        co_await runInWorker(std::move(job));
    } catch (const ExportException &) {
        throw;
    } catch (const std::exception &e) {
        throw ExportException(errorText(e));
    }
    rawFiles.removeAll();

    qCDebug(lcExport).noquote() << QStringLiteral("ExportService: Redacted PDF saved → %1 (%2 bytes)")
                                       .arg(outputPath)
                                       .arg(QFileInfo(outputPath).size());
    co_return outputPath;
}

} // namespace quendral
