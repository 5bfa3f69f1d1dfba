// LibraryService: start, index load and rebuild, save, sweep, thumbnails and the PDF built
// from page images.
#include "library_service.h"

#include "services/export/image_pdf_writer.h"
#include "services/library/library_files.h"
#include "services/library/library_index_codec.h"
#include "services/log_categories.h"
#include "services/pdf/pdf_service.h"
#include "services/worker_task.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSet>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace quendral {

namespace {

constexpr int thumbnailWidth = 150;
constexpr int thumbnailQuality = 75;
// Another process holds the index lock only while it writes a few kilobytes.
constexpr int indexLockTimeoutMs = 10'000;

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

QString indexTemporaryPrefix() { return QStringLiteral("index.json.tmp-"); }

void makePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw LibraryException(QStringLiteral("LibraryService: cannot create the folder %1").arg(path));
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw LibraryException(QStringLiteral("LibraryService: cannot make the folder %1 private").arg(path));
}

void sortNewestFirst(QList<std::shared_ptr<LibraryDocument>> &documents)
{
    std::stable_sort(documents.begin(), documents.end(), [](const auto &a, const auto &b) {
        return a->createdAt.microsecondsSinceEpoch() > b->createdAt.microsecondsSinceEpoch();
    });
}

QCoro::Task<int> pageCountOf(QString path)
{
    try {
        PdfService pdf;
        QCoro::Task<std::shared_ptr<PdfDocument>> open = pdf.openDocument(path);
        const std::shared_ptr<PdfDocument> document = co_await std::move(open);
        const int pages = document->pageCount();
        document->close();
        // An entry has at least one page, or the index would refuse it at the next start.
        co_return std::max(pages, 1);
    } catch (const std::exception &) {
    }
    co_return 1;
}

} // namespace

QCoro::Task<> LibraryService::_init()
{
    QPointer<LibraryService> self(this);
    const QString root = m_configuredRoot.isEmpty() ? defaultRootPath() : m_configuredRoot;
    m_rootPath = root;
    // The library holds unredacted originals: the tree is private.
    makePrivateFolder(root);
    makePrivateFolder(_scansPath());
    _sweepStaleIndexWrites();
    try {
        QCoro::Task<> load = _loadIndex();
        co_await std::move(load);
    } catch (...) {
        if (self)
            m_documents.clear();
        throw;
    }
    if (!self)
        throw LibraryException(goneMessage);
    m_initialized = true;
    qCDebug(lcLibrary).noquote()
        << QStringLiteral("LibraryService: initialized at %1 (%2 documents)").arg(root).arg(m_documents.size());
    _sweepOrphanFolders();
}

QCoro::Task<> LibraryService::_loadIndex()
{
    m_indexTrusted = false;
    const QString indexPath = QDir(*m_rootPath).filePath(QStringLiteral("index.json"));
    if (!QFileInfo::exists(indexPath)) {
        qCDebug(lcLibrary).noquote() << "LibraryService: index.json missing, rebuilding";
        QCoro::Task<> rebuild = _rebuildIndex();
        co_await std::move(rebuild);
        co_return;
    }
    std::optional<QByteArray> bytes;
    LibraryIndexRead read;
    QString failure;
    try {
        QFile file(indexPath);
        if (!file.open(QIODevice::ReadOnly))
            throw LibraryException(QStringLiteral("cannot read index.json: %1").arg(file.errorString()));
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            bytes.reset();
            throw LibraryException(QStringLiteral("cannot read index.json: %1").arg(file.errorString()));
        }
        read = LibraryIndexCodec::decodeEntries(*bytes);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }

    if (failure.isEmpty() && read.defects.isEmpty()) {
        QList<std::shared_ptr<LibraryDocument>> documents;
        documents.reserve(read.documents.size());
        for (const LibraryDocument &doc : std::as_const(read.documents))
            documents.append(std::make_shared<LibraryDocument>(doc));
        sortNewestFirst(documents);
        m_documents = std::move(documents);
        m_indexTrusted = true;
        co_return;
    }

    // Whatever comes next writes a new index: the one that could not be read is kept first, and
    // when it cannot be kept nothing is written and init fails.
    const QString kept = _keepUnreadableIndex(indexPath, bytes);
    if (!failure.isEmpty()) {
        qCDebug(lcLibrary).noquote()
            << QStringLiteral("LibraryService: index load failed, rebuilding: %1 (kept as %2)").arg(failure, kept);
        QCoro::Task<> rebuild = _rebuildIndex();
        co_await std::move(rebuild);
        co_return;
    }

    // Only some entries are bad: the others keep their titles and state; the folders of the bad
    // ones come back as recovered entries, and nothing is swept this run (the index is not
    // trusted), so no document's folder is lost with its entry.
    qCDebug(lcLibrary).noquote() << QStringLiteral("LibraryService: %1 index entries unreadable (%2), kept as %3")
                                        .arg(read.defects.size())
                                        .arg(read.defects.join(QStringLiteral("; ")), kept);
    m_documents.clear();
    for (const LibraryDocument &doc : std::as_const(read.documents))
        m_documents.append(std::make_shared<LibraryDocument>(doc));
    QCoro::Task<> recover = _recoverFolders();
    co_await std::move(recover);
}

QString LibraryService::_keepUnreadableIndex(const QString &indexPath, const std::optional<QByteArray> &bytes)
{
    const QString stamp = _nowUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString kept = indexPath + QStringLiteral(".broken-") + stamp;
    for (int n = 2; libraryfiles::existsOrLink(kept); ++n)
        kept = indexPath + QStringLiteral(".broken-%1-%2").arg(stamp).arg(n);
    // A copy leaves index.json in place until a whole new one replaces it; a file that cannot
    // be read is moved aside instead.
    if (bytes)
        libraryfiles::writeReplacing(kept, *bytes);
    else
        m_fileSystem->rename(indexPath, kept);
    return QFileInfo(kept).fileName();
}

QCoro::Task<> LibraryService::_rebuildIndex()
{
    m_documents.clear();
    if (!QFileInfo(_scansPath()).isDir())
        co_return;
    QCoro::Task<> recover = _recoverFolders();
    co_await std::move(recover);
    qCDebug(lcLibrary).noquote() << QStringLiteral("LibraryService: rebuilt index with %1 documents").arg(m_documents.size());
}

QCoro::Task<> LibraryService::_recoverFolders()
{
    QPointer<LibraryService> self(this);
    const QString scans = _scansPath();
    if (!QFileInfo(scans).isDir())
        co_return;
    QSet<QString> known;
    for (const auto &doc : std::as_const(m_documents))
        known.insert(doc->id);
    const QList<LibraryFileSystem::Item> items = m_fileSystem->list(scans);
    for (const LibraryFileSystem::Item &item : items) {
        // A link is not followed: what it points at is not the library's.
        if (!item.isDirectory || !LibraryDocument::isValidId(item.name) || known.contains(item.name))
            continue;
        const QString id = item.name;
        const QDir folder(QDir(scans).filePath(id));
        const QString original = folder.filePath(LibraryDocument::originalFileName);
        const QString redacted = folder.filePath(LibraryDocument::redactedFileName);
        const bool hasOriginal = libraryfiles::isRealFile(original);
        const bool hasRedacted = libraryfiles::isRealFile(redacted);
        if (!hasOriginal && !hasRedacted)
            continue;

        auto entry = std::make_shared<LibraryDocument>();
        entry->id = id;
        entry->title = QStringLiteral("Recovered scan");
        QCoro::Task<int> count = pageCountOf(hasRedacted ? redacted : original);
        entry->pageCount = co_await std::move(count);
        if (!self)
            throw LibraryException(goneMessage);
        const QString dated = hasOriginal ? original : redacted;
        const QDateTime modified = QFileInfo(dated).lastModified();
        if (!modified.isValid())
            throw LibraryException(QStringLiteral("cannot read the modification time of %1").arg(dated));
        entry->createdAt = LibraryTime::local(modified);
        entry->updatedAt = LibraryTime::utc(_nowUtc());
        entry->originalFilePath = LibraryDocument::entryPath(id, LibraryDocument::originalFileName);
        if (hasRedacted)
            entry->redactedFilePath = LibraryDocument::entryPath(id, LibraryDocument::redactedFileName);
        entry->thumbnailPath = LibraryDocument::entryPath(id, LibraryDocument::thumbnailFileName);
        entry->status = hasRedacted ? DocumentStatus::redacted : DocumentStatus::notRedacted;
        m_documents.append(entry);
        if (!libraryfiles::existsOrLink(folder.filePath(LibraryDocument::thumbnailFileName))) {
            QCoro::Task<> thumbnail = _generateThumbnail(entry, hasRedacted);
            co_await std::move(thumbnail);
            if (!self)
                throw LibraryException(goneMessage);
        }
    }
    sortNewestFirst(m_documents);
    _saveIndex();
}

void LibraryService::_sweepStaleIndexWrites()
{
    try {
        // Every index write makes its temporary file and renames or removes it while holding
        // the lock, so with the lock in hand every one left is from a writer that died. A
        // live writer holding it now is not waited for: the next start sweeps.
        const libraryfiles::FileLock lock = libraryfiles::FileLock::acquire(_indexLockPath(), 0);
        const QDir root(*m_rootPath);
        int swept = 0;
        for (const LibraryFileSystem::Item &item : m_fileSystem->list(root.path())) {
            if (item.isDirectory || !item.name.startsWith(indexTemporaryPrefix()))
                continue;
            // A link goes, not what it points at; the files hold titles of deleted documents.
            if (QFile::remove(root.filePath(item.name)))
                ++swept;
            else
                qCDebug(lcLibrary).noquote() << "LibraryService: cannot remove a stale index write";
        }
        if (swept > 0)
            qCDebug(lcLibrary).noquote() << QStringLiteral("LibraryService: swept %1 stale index write(s)").arg(swept);
    } catch (const std::exception &e) {
        qCDebug(lcLibrary).noquote() << "LibraryService: stale index writes not swept: " + errorText(e);
    }
}

QString LibraryService::_indexLockPath() const { return QDir(*m_rootPath).filePath(QStringLiteral("index.lock")); }

std::optional<LibraryIndexRead> LibraryService::_readIndexOnDisk() const
{
    QFile file(QDir(*m_rootPath).filePath(QStringLiteral("index.json")));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw LibraryException(QStringLiteral("cannot read index.json: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw LibraryException(QStringLiteral("cannot read index.json: %1").arg(file.errorString()));
    try {
        return LibraryIndexCodec::decodeEntries(bytes);
    } catch (const LibraryIndexError &) {
        return std::nullopt;
    }
}

void LibraryService::_saveIndex() { _saveIndex(IndexChange{}); }

void LibraryService::_saveIndex(const IndexChange &change)
{
    const libraryfiles::FileLock lock = libraryfiles::FileLock::acquire(_indexLockPath(), indexLockTimeoutMs);
    QList<std::shared_ptr<LibraryDocument>> merged;
    const std::optional<LibraryIndexRead> disk = _readIndexOnDisk();
    if (disk) {
        // What the other processes wrote stands, with this process's own objects kept, so a
        // screen holding one sees their renames too.
        QSet<QString> onDisk;
        for (const LibraryDocument &doc : disk->documents) {
            onDisk.insert(doc.id);
            if (change.upsert && doc.id == change.upsert->id) {
                merged.append(change.upsert);
            } else if (const std::shared_ptr<LibraryDocument> ours = _findById(doc.id)) {
                *ours = doc;
                merged.append(ours);
            } else {
                merged.append(std::make_shared<LibraryDocument>(doc));
            }
        }
        // Entries of a defective index that did not read are still this process's to keep.
        if (!disk->defects.isEmpty()) {
            for (const auto &doc : std::as_const(m_documents)) {
                if (!onDisk.contains(doc->id))
                    merged.append(doc);
            }
        }
        if (change.upsert && !onDisk.contains(change.upsert->id) && !change.onlyIfPresent &&
            !merged.contains(change.upsert))
            merged.prepend(change.upsert); // a new entry goes first among equal times, as in memory
    } else {
        merged = m_documents;
    }
    merged.removeIf([&](const auto &doc) { return change.removed.contains(doc->id); });
    sortNewestFirst(merged);

    QList<LibraryDocument> documents;
    documents.reserve(merged.size());
    for (const auto &doc : std::as_const(merged))
        documents.append(*doc);
    const QByteArray bytes = LibraryIndexCodec::encode(documents);
    const QDir root(*m_rootPath);
    // A name of this writer's own: two processes never write into one temporary file.
    const QString temporary = root.filePath(indexTemporaryPrefix() + QStringLiteral("%1-%2")
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(_randomGroup()));
    // Flushed before and after the rename: otherwise a crash can leave an empty index, and
    // the rebuild that follows loses every title and share time.
    try {
        libraryfiles::writeSynced(temporary, bytes);
        m_fileSystem->rename(temporary, root.filePath(QStringLiteral("index.json")));
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    libraryfiles::syncFolder(*m_rootPath);
    m_documents = std::move(merged);
}

void LibraryService::_sweepOrphanFolders()
{
    try {
        const QString scans = _scansPath();
        if (!m_rootPath || !QFileInfo(scans).isDir())
            return;
        const QList<LibraryFileSystem::Item> items = m_fileSystem->list(scans);
        const auto isFolder = [](const LibraryFileSystem::Item &item) {
            return item.isDirectory || item.isSymlinkToDirectory;
        };
        if (!m_indexTrusted) {
            if (std::any_of(items.begin(), items.end(), isFolder))
                qCDebug(lcLibrary).noquote() << "LibraryService: orphan sweep SKIPPED — index not trusted and scans/ "
                                                "contains folders. Will not auto-delete.";
            return;
        }
        // Under the index lock, so no entry is saved between the read and the deletion.
        const libraryfiles::FileLock lock = libraryfiles::FileLock::acquire(_indexLockPath(), indexLockTimeoutMs);
        const std::optional<LibraryIndexRead> disk = _readIndexOnDisk();
        if (!disk || !disk->defects.isEmpty()) {
            qCDebug(lcLibrary).noquote() << "LibraryService: orphan sweep skipped — the index on disk does not read whole";
            return;
        }
        QSet<QString> ids;
        for (const auto &doc : std::as_const(m_documents))
            ids.insert(doc->id);
        for (const LibraryDocument &doc : disk->documents)
            ids.insert(doc.id);
        int swept = 0;
        for (const LibraryFileSystem::Item &item : items) {
            if (!isFolder(item) || ids.contains(item.name))
                continue;
            const QString folder = QDir(scans).filePath(item.name);
            // Another process is still filling it; its entry comes with its next save.
            if (item.isDirectory && libraryfiles::FileLock::isHeld(QDir(folder).filePath(writingMarkerName)))
                continue;
            try {
                // A linked folder loses only the link.
                m_fileSystem->removeAll(folder);
                ++swept;
            } catch (const std::exception &e) {
                qCDebug(lcLibrary).noquote()
                    << QStringLiteral("LibraryService: orphan sweep failed for %1: %2").arg(item.name, errorText(e));
            }
        }
        if (swept > 0)
            qCDebug(lcLibrary).noquote() << QStringLiteral("LibraryService: swept %1 orphan folder(s)").arg(swept);
    } catch (const std::exception &e) {
        qCDebug(lcLibrary).noquote() << "LibraryService: orphan sweep error: " + errorText(e);
    }
}

QCoro::Task<int> LibraryService::_redactedPageCount(QString id) const
{
    try {
        const QString path = _checkedEntryFile(id, LibraryDocument::redactedFileName);
        if (!libraryfiles::isRealFile(path))
            co_return 0;
        PdfService pdf;
        QCoro::Task<std::shared_ptr<PdfDocument>> open = pdf.openDocument(path);
        const std::shared_ptr<PdfDocument> document = co_await std::move(open);
        const int pages = document->pageCount();
        document->close();
        co_return pages;
    } catch (const std::exception &e) {
        qCDebug(lcLibrary).noquote() << "LibraryService: cannot count the redacted pages: " + errorText(e);
    }
    co_return 0;
}

QCoro::Task<> LibraryService::_generateThumbnail(std::shared_ptr<LibraryDocument> entry, bool fromRedacted)
{
    try {
        const QString sourceName = fromRedacted && entry->redactedFilePath ? LibraryDocument::redactedFileName
                                                                           : LibraryDocument::originalFileName;
        const QString source = _checkedEntryFile(entry->id, sourceName);
        if (!libraryfiles::isRealFile(source))
            co_return;
        const QString target = _checkedEntryFile(entry->id, LibraryDocument::thumbnailFileName);
        PdfService pdf;
        QCoro::Task<std::shared_ptr<PdfDocument>> open = pdf.openDocument(source);
        const std::shared_ptr<PdfDocument> document = co_await std::move(open);
        auto job = [document, target] {
            QByteArray jpeg;
            try {
                jpeg = _renderThumbnail(document);
            } catch (...) {
                document->close();
                throw;
            }
            document->close();
            if (!jpeg.isEmpty())
                libraryfiles::writeReplacing(target, jpeg);
        };
        QCoro::Task<> render = runInWorker(std::move(job));
        co_await std::move(render);
    } catch (const std::exception &e) {
        qCDebug(lcLibrary).noquote() << "LibraryService: thumbnail generation failed: " + errorText(e);
    }
}

QByteArray LibraryService::_renderThumbnail(const std::shared_ptr<PdfDocument> &document)
{
    const QImage image = document->withDocument([](const Poppler::Document *poppler) {
        if (!poppler)
            throw LibraryException(QStringLiteral("the PDF document is already closed"));
        const std::unique_ptr<Poppler::Page> page = poppler->page(0);
        if (!page)
            throw LibraryException(QStringLiteral("the PDF has no first page"));
        const QSizeF points = page->pageSizeF();
        if (!(points.width() > 0 && points.height() > 0))
            throw LibraryException(QStringLiteral("the first page has no size"));
        const double rows = std::floor(points.height() * thumbnailWidth / points.width());
        if (!(rows >= 1 && rows * thumbnailWidth <= double(PdfService::maxPagePixels)))
            throw LibraryException(QStringLiteral("the first page cannot be drawn at thumbnail size"));
        const double dpi = thumbnailWidth * 72.0 / points.width();
        // An explicit slice: Poppler's own size would round the height up.
        return page->renderToImage(dpi, dpi, 0, 0, thumbnailWidth, int(rows));
    });
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(thumbnailQuality);
    if (!writer.write(image))
        throw LibraryException(QStringLiteral("cannot encode the thumbnail: %1").arg(writer.errorString()));
    return bytes;
}

void LibraryService::_buildPdfFromImages(const QStringList &imagePaths, const QString &outputPath,
                                         const QDateTime &createdAt)
{
    ImagePdfWriter writer;
    writer.setInfoText("Author", kPdfAuthor);
    writer.setInfoText("Creator", kPdfCreator);
    writer.setInfoText("Producer", kPdfProducer);
    writer.setInfoDate("CreationDate", createdAt);
    for (int index = 0; index < imagePaths.size(); ++index) {
        // Each image is decoded by the shared page image reader before anything of it is
        // embedded, so a broken or oversized file fails the build with its reason.
        writer.addPage([path = imagePaths.at(index), page = index + 1] {
            try {
                return PdfPageImage::fromImageFile(path);
            } catch (const std::exception &e) {
                throw LibraryException(
                    QStringLiteral("Cannot add page image %1: %2").arg(page).arg(QString::fromStdString(e.what())));
            }
        });
    }
    try {
        writer.writeFile(outputPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const LibraryException &) {
        throw;
    } catch (const std::exception &e) {
        throw LibraryException(QString::fromStdString(e.what()));
    }
}

} // namespace quendral
