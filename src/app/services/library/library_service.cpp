/*
 * Keeps the list of library entries and their folders under scans, and runs changes to them one at
 * a time. A change awaits _takeTurn, holds a Turn to its end, checks that the service is
 * initialized, edits m_documents and writes the index with _saveIndex. Hashing and copying run in
 * a worker while the turn stays held. The service may be destroyed during such a wait, so a
 * QPointer is tested before members are used again. Ids and stored paths are tested by
 * _checkedEntryFile and resolve before they lead to an entry's files.
 */
#include "library_service.h"

#include "base/latch.h"
#include "services/library/library_files.h"
#include "services/log_categories.h"
#include "services/worker_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>

namespace quendral {

namespace {

// Bounds both the search for a free id and the draw of a nonzero random group, so a stuck random
// source ends in an exception instead of an endless loop.
constexpr int maxIdAttempts = 1000;

// A file lying in scans under an entry's name is no entry folder; a link is removed, not followed.
bool isFolderOrLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isDir();
}

// Whether a character of a title leaves a mark on screen: white space, format characters
// (direction marks, zero-width spaces, joiners) and the fillers drawn as nothing do not.
bool isVisibleInTitle(uint c)
{
    // Expects whole code points: titleProblem converts with toUcs4, so a character outside the
    // first 65536 is judged by its own category and not as two surrogate halves.
    switch (QChar::category(char32_t(c))) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    // Hangul and Braille fillers are letters and symbols that draw nothing.
    static constexpr uint blanks[] = {0x115F, 0x1160, 0x2800, 0x3164, 0xFFA0};
    return !QChar::isSpace(char32_t(c)) && std::find(std::begin(blanks), std::end(blanks), c) == std::end(blanks);
}

} // namespace

LibraryService::Turn::~Turn()
{
    // Runs on a normal return and on a throw alike, so a failed operation still lets the next one
    // start.
    if (m_service)
        m_service->_endTurn();
}

LibraryService &LibraryService::instance()
{
    // Kept for the life of the process, like the library it owns.
    static LibraryService *service = new LibraryService;
    return *service;
}

QString LibraryService::defaultRootPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("library"));
}

// The clock and the file system are kept by pointer and not owned, so both must outlive the
// service.
LibraryService::LibraryService(QString rootPath, Clock &clock, RandomSource random, LibraryFileSystem &fileSystem,
                               QObject *parent)
    : QObject(parent), m_configuredRoot(std::move(rootPath)), m_clock(&clock), m_random(std::move(random)),
      m_fileSystem(&fileSystem)
{
    // An empty source falls back to Qt's global generator; a given one decides the random half of
    // new ids.
    if (!m_random)
        m_random = [] { return QRandomGenerator::global()->generate(); };
}

LibraryService::~LibraryService()
{
    // Waiting operations wake up, find the service gone and fail.
    for (const std::shared_ptr<Latch> &latch : m_waiting)
        latch->open();
}

QCoro::Task<> LibraryService::_takeTurn()
{
    // A free turn is taken without waiting. Otherwise the caller queues, and being woken means
    // that the turn is already its own, since _endTurn leaves m_busy set.
    if (!m_busy) {
        m_busy = true;
        co_return;
    }
    // Shared by this coroutine and the queue, so it outlives the pop in _endTurn and the service
    // itself.
    auto latch = std::make_shared<Latch>();
    m_waiting.push_back(latch);
    QPointer<LibraryService> self(this);
    co_await latch->wait();
    if (!self)
        throw LibraryException(goneMessage);
}

void LibraryService::_endTurn()
{
    // Turns pass in order of arrival. If A holds the turn and B and C wait, A's end wakes B alone;
    // a newcomer D still sees m_busy set and queues behind C.
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    // The turn passes straight on; m_busy stays set.
    const std::shared_ptr<Latch> next = m_waiting.front();
    // Taken off the queue before it opens, so whatever then runs finds the next waiter in front.
    m_waiting.pop_front();
    next->open();
}

// Called once the turn is held, so an operation that queued behind a running init is judged by its
// outcome.
void LibraryService::_ensureInitialized() const
{
    if (!m_initialized)
        throw LibraryException(notInitializedMessage);
}

QDateTime LibraryService::_nowUtc() const { return m_clock->now().toUTC(); }

QList<LibraryService::Entry> LibraryService::documents() const
{
    // A list of its own: entries added or removed later do not disturb a caller that is still
    // walking it.
    QList<Entry> out;
    out.reserve(m_documents.size());
    for (const auto &doc : m_documents)
        out.append(doc);
    return out;
}

std::shared_ptr<LibraryDocument> LibraryService::_findById(const QString &id) const
{
    // Null for an unknown id, which rename, markShared and the export steps treat as nothing to
    // do.
    for (const auto &doc : m_documents) {
        if (doc->id == id)
            return doc;
    }
    return nullptr;
}

// Without a root this would be relative to the current directory, which is why _checkedEntryFile
// tests m_rootPath first.
QString LibraryService::_scansPath() const { return QDir(m_rootPath.value_or(QString())).filePath(QStringLiteral("scans")); }

QString LibraryService::_entryFolder(const QString &id) const { return QDir(_scansPath()).filePath(id); }

// Gives the path where an entry's file may be written or deleted. The id must be valid, the folder
// must not be a link and must lie directly in scans, and the file must not be a link. A folder or
// file that does not exist yet passes.
QString LibraryService::_checkedEntryFile(const QString &id, const QString &fileName) const
{
    if (!m_rootPath || !LibraryDocument::isValidId(id))
        throw LibraryException(QStringLiteral("LibraryService: refused an entry id that is no folder name."));
    const QString folder = _entryFolder(id);
    const QFileInfo folderInfo(folder);
    if (folderInfo.isSymLink())
        throw LibraryException(QStringLiteral("LibraryService: the folder of entry %1 is a link.").arg(id));
    if (folderInfo.exists()) {
        // Compares with links resolved, so scans itself may be a link: if it leads to /data/s, the
        // folder of entry 1a-2b must resolve to /data/s/1a-2b.
        const QString scans = QFileInfo(_scansPath()).canonicalFilePath();
        if (scans.isEmpty() || folderInfo.canonicalFilePath() != QDir(scans).filePath(id))
            throw LibraryException(QStringLiteral("LibraryService: the folder of entry %1 is outside scans.").arg(id));
    }
    const QString file = QDir(folder).filePath(fileName);
    if (QFileInfo(file).isSymLink())
        throw LibraryException(QStringLiteral("LibraryService: %1 of entry %2 is a link.").arg(fileName, id));
    return file;
}

// Turns a stored path into one on disk; an empty result means refused. "scans/a/./original.pdf"
// becomes scans/a/original.pdf under the root, while "../x" and "/x" give nothing. A path where no
// file exists is still returned, so callers test for the file themselves.
QString LibraryService::resolve(const QString &relativePath) const
{
    if (!m_rootPath || relativePath.isEmpty())
        return {};
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The colon test catches drive letters such as "C:x", and with them any name whose second
    // character is a colon.
    if (path.startsWith(QLatin1Char('/')) || (path.size() >= 2 && path.at(1) == QLatin1Char(':')))
        return {};
    QStringList parts;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") || part.contains(QChar(u'\0')))
            return {};
        if (part != QLatin1String("."))
            parts.append(part);
    }
    if (parts.isEmpty())
        return {};
    const QString joined = QDir(*m_rootPath).filePath(parts.join(QLatin1Char('/')));
    const QFileInfo info(joined);
    // canonicalFilePath is empty for a missing file, so the link test applies only to what exists.
    if (info.exists()) {
        // A link on the way must not lead out of the library.
        const QString root = QFileInfo(*m_rootPath).canonicalFilePath();
        // The added slash matters: for the root /data/lib, /data/library/x would otherwise count
        // as inside.
        if (root.isEmpty() || !info.canonicalFilePath().startsWith(root + QLatin1Char('/')))
            return {};
    }
    return joined;
}

bool LibraryService::hasOriginal(const LibraryDocument &entry) const
{
    // Asks the disk and not the status, so an original lost by other means is noticed; a folder of
    // that name does not count.
    const QString path = resolve(entry.originalFilePath);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString LibraryService::_idGroupForTime(qint64 msSinceEpoch)
{
    // The 128-bit product of the time and 0x2D51, in 64-bit halves.
    constexpr quint64 factor = 0x2D51;
    const quint64 value = static_cast<quint64>(msSinceEpoch);
    // Wraps modulo 2^64 and so gives the lower half.
    const quint64 low = value * factor;
    // The factor is below 2^14, so neither partial product overflows 64 bits.
    const quint64 high = ((value >> 32) * factor + (((value & 0xFFFFFFFFu) * factor) >> 32)) >> 32;
    quint64 mixed = high ^ low;
    // Folds the upper 32 bits into the lower ones, so they still count after the mask below.
    mixed ^= mixed >> 32;
    // Keeps 30 bits as eight hex digits padded with zeros; a time of 1 ms gives 00002d51. Equal
    // times give equal groups, so the random group has to tell such ids apart.
    return QStringLiteral("%1").arg(mixed & 0x3FFFFFFFu, 8, 16, QLatin1Char('0'));
}

QString LibraryService::_randomGroup() const
{
    for (int attempt = 0; attempt < maxIdAttempts; ++attempt) {
        // Drops the top two bits and draws again on zero: 0xC0000005 gives 00000005, while
        // 0xC0000000 is rejected.
        const quint32 value = m_random() & 0x3FFFFFFFu;
        if (value != 0)
            return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
    }
    throw LibraryException(QStringLiteral("LibraryService: the random source gives only zeros."));
}

QString LibraryService::_createEntryFolder()
{
    // The time is read once; further tries change just the random group.
    const QString first = _idGroupForTime(m_clock->now().toMSecsSinceEpoch());
    for (int attempt = 0; attempt < maxIdAttempts; ++attempt) {
        const QString id = first + QLatin1Char('-') + _randomGroup();
        const QString folder = _entryFolder(id);
        // Both tests are needed: a listed entry may have lost its folder, and a folder may lie
        // there without an entry.
        if (_findById(id) || libraryfiles::existsOrLink(folder))
            continue;
        // False means that something else took the name after the test above, so another id is
        // tried.
        if (libraryfiles::createPrivateFolder(folder))
            return id;
    }
    throw LibraryException(QStringLiteral("LibraryService: found no free id for a new entry."));
}

QCoro::Task<> LibraryService::init()
{
    if (m_initialized)
        co_return;
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    // Made only after the wait, since its destructor ends a turn and before that the turn belongs
    // to someone else.
    Turn turn(this);
    // Tested again because another init may have finished while this one waited.
    if (m_initialized)
        co_return;
    QCoro::Task<> work = _init();
    co_await std::move(work);
}

// Returns the entry that already has this content, or fills a new folder and lists it. sourcePath
// wins over imagePaths when both are given; with neither, the entry is new, with no original
// written and no hash. The parameters are taken by value because the coroutine goes on after the
// caller's own arguments may be gone.
QCoro::Task<LibraryService::Entry> LibraryService::createDocument(int pageCount, std::optional<QStringList> imagePaths,
                                                                  std::optional<QString> sourcePath, QString title)
{
    QPointer<LibraryService> self(this);
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    Turn turn(this);
    _ensureInitialized();
    // The index refuses such an entry when it is read back.
    if (pageCount < 1)
        throw LibraryException(QStringLiteral("LibraryService: a document needs at least one page."));

    // A file opened again is the entry it already has: one record, one copy of its original.
    const QStringList sources = sourcePath ? QStringList{*sourcePath} : imagePaths.value_or(QStringList());
    std::optional<QString> content;
    if (!sources.isEmpty()) {
        QCoro::Task<QString> hashing = runInWorker([sources] { return libraryfiles::contentSha256(sources); });
        content = co_await std::move(hashing);
        if (!self)
            throw LibraryException(goneMessage);
        // The whole search happens within this turn, so two requests for the same file cannot both
        // miss it and create two entries.
        QCoro::Task<std::shared_ptr<LibraryDocument>> finding = _findSameContent(*content, sourcePath);
        if (const std::shared_ptr<LibraryDocument> same = co_await std::move(finding)) {
            if (!self)
                throw LibraryException(goneMessage);
            // An original removed after an export stays removed; one lost otherwise comes back.
            if (same->status != DocumentStatus::exported && !hasOriginal(*same)) {
                QCoro::Task<> writing = _writeOriginal(same->id, imagePaths, sourcePath);
                co_await std::move(writing);
                if (!self)
                    throw LibraryException(goneMessage);
            }
            // An entry found by reading its original gets its hash here, so the next opening
            // matches without reading it. Its title and page count stay, whatever was passed in.
            same->contentSha256 = content;
            same->updatedAt = LibraryTime::utc(_nowUtc());
            _saveIndex({same, true, {}});
            qCDebug(lcLibrary).noquote() << "LibraryService: opened again, kept entry" << same->id;
            co_return same;
        }
        if (!self)
            throw LibraryException(goneMessage);
    }

    const QString id = _createEntryFolder();
    // Another process's sweep leaves the folder alone while this is held.
    libraryfiles::FileLock filling =
        libraryfiles::FileLock::acquire(QDir(_entryFolder(id)).filePath(writingMarkerName), 0);
    QCoro::Task<> writing = _writeOriginal(id, imagePaths, sourcePath);
    co_await std::move(writing);
    if (!self)
        throw LibraryException(goneMessage);

    const LibraryTime now = LibraryTime::utc(_nowUtc());
    auto entry = std::make_shared<LibraryDocument>();
    entry->id = id;
    entry->title = title;
    entry->createdAt = now;
    entry->updatedAt = now;
    entry->pageCount = pageCount;
    entry->originalFilePath = LibraryDocument::entryPath(id, LibraryDocument::originalFileName);
    entry->thumbnailPath = LibraryDocument::entryPath(id, LibraryDocument::thumbnailFileName);
    entry->contentSha256 = content;
    // documents() shows the entry from here on, before the index holds it.
    m_documents.prepend(entry);

    QCoro::Task<> thumbnail = _generateThumbnail(entry, false);
    co_await std::move(thumbnail);
    if (!self)
        throw LibraryException(goneMessage);
    try {
        _saveIndex({entry, false, {}});
    } catch (...) {
        // Takes back the prepend, so an entry that could not be saved is not listed. The folder
        // stays on disk, and the marker's lock is let go as filling is destroyed.
        m_documents.removeIf([&](const auto &doc) { return doc == entry; });
        throw;
    }
    // Only now does the saved index name the folder; without the marker before that, another
    // process's sweep could take it for an orphan.
    filling.removeAndRelease();
    co_return entry;
}

QCoro::Task<> LibraryService::_writeOriginal(QString id, std::optional<QStringList> imagePaths,
                                             std::optional<QString> sourcePath)
{
    const QString original = _checkedEntryFile(id, LibraryDocument::originalFileName);
    if (sourcePath) {
        // The job holds copies of the paths and nothing of the service, so it can finish even if
        // the service is destroyed meanwhile. No member is used after the wait either, which
        // leaves the test for a live service to the caller.
        auto job = [source = *sourcePath, original] { libraryfiles::copyReplacing(source, original); };
        QCoro::Task<> copy = runInWorker(std::move(job));
        co_await std::move(copy);
    } else if (imagePaths && !imagePaths->isEmpty()) {
        // The clock is read here, before the worker starts, because the job has no access to the
        // service.
        auto job = [images = *imagePaths, original, createdAt = _nowUtc()] {
            _buildPdfFromImages(images, original, createdAt);
        };
        QCoro::Task<> build = runInWorker(std::move(job));
        co_await std::move(build);
    }
}

QCoro::Task<std::shared_ptr<LibraryDocument>> LibraryService::_findSameContent(QString content,
                                                                             std::optional<QString> sourcePath)
{
    QPointer<LibraryService> self(this);
    // A copy of the list keeps the entries alive across the waits below, even if the service goes
    // away.
    const QList<std::shared_ptr<LibraryDocument>> entries = m_documents;
    for (const std::shared_ptr<LibraryDocument> &entry : entries) {
        if (entry->contentSha256 == content)
            co_return entry;
    }
    // An entry from before the hash was kept: a PDF's original is a copy of it, so the same
    // bytes tell. Only files of the same size are read.
    if (!sourcePath)
        co_return std::shared_ptr<LibraryDocument>();
    const qint64 size = QFileInfo(*sourcePath).size();
    for (const std::shared_ptr<LibraryDocument> &entry : entries) {
        // Entries with a recorded hash were compared in the first loop; the empty path skips them.
        const QString original = entry->contentSha256 ? QString() : resolve(entry->originalFilePath);
        if (original.isEmpty() || !libraryfiles::isRealFile(original) || QFileInfo(original).size() != size)
            continue;
        std::optional<QString> hash;
        try {
            QCoro::Task<QString> hashing = runInWorker([original] { return libraryfiles::contentSha256({original}); });
            hash = co_await std::move(hashing);
        } catch (const std::exception &) {
            continue; // an unreadable original is no match
        }
        if (!self)
            throw LibraryException(goneMessage);
        // Both digests cover a list of one file with its length in front, so equal bytes compare
        // equal.
        if (*hash == content)
            co_return entry;
    }
    co_return std::shared_ptr<LibraryDocument>();
}

QCoro::Task<> LibraryService::updateWithRedaction(QString id, QString exportedPdfPath, bool unredactedCopy)
{
    QPointer<LibraryService> self(this);
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    Turn turn(this);
    _ensureInitialized();
    const std::shared_ptr<LibraryDocument> entry = _findById(id);
    if (!entry)
        co_return;
    if (unredactedCopy) {
        // An unredacted copy moves just the update time; the redacted file, its page count and the
        // status stay as they were.
        entry->updatedAt = LibraryTime::utc(_nowUtc());
        _saveIndex({entry, true, {}});
        co_return;
    }

    const QString redacted = _checkedEntryFile(id, LibraryDocument::redactedFileName);
    auto job = [exportedPdfPath, redacted] { libraryfiles::copyReplacing(exportedPdfPath, redacted); };
    QCoro::Task<> copy = runInWorker(std::move(job));
    co_await std::move(copy);
    if (!self)
        throw LibraryException(goneMessage);

    // An export of chosen pages holds fewer than the document: the entry says how many.
    QCoro::Task<int> counting = _redactedPageCount(id);
    const int redactedPages = co_await std::move(counting);
    if (!self)
        throw LibraryException(goneMessage);
    // The fields change only after the copy and the count have succeeded, so a failure there
    // leaves the entry as it was.
    entry->redactedFilePath = LibraryDocument::entryPath(id, LibraryDocument::redactedFileName);
    // The index codec accepts page counts from 1 up, so 3 is kept as 3 and 0 is recorded as
    // unknown.
    entry->redactedPageCount = redactedPages > 0 ? std::optional<int>(redactedPages) : std::nullopt;
    entry->status = DocumentStatus::redacted;
    entry->updatedAt = LibraryTime::utc(_nowUtc());
    QCoro::Task<> thumbnail = _generateThumbnail(entry, true);
    co_await std::move(thumbnail);
    if (!self)
        throw LibraryException(goneMessage);
    _saveIndex({entry, true, {}});
}

QCoro::Task<> LibraryService::deleteOriginalAfterExport(QString id)
{
    QPointer<LibraryService> self(this);
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    Turn turn(this);
    _ensureInitialized();
    const std::shared_ptr<LibraryDocument> entry = _findById(id);
    if (!entry)
        co_return;
    // The original goes only where what replaces it holds every one of its pages.
    QCoro::Task<int> counting = _redactedPageCount(id);
    // Counted anew, since the entry's own redactedPageCount may be unknown.
    const int redactedPages = co_await std::move(counting);
    if (!self)
        throw LibraryException(goneMessage);
    // With 3 of 10 pages this throws before anything is deleted. A count of 0 is refused as well,
    // because pageCount is at least 1.
    if (redactedPages < entry->pageCount)
        throw LibraryException(QStringLiteral("LibraryService: the redacted copy of %1 holds %2 of its %3 pages; the "
                                              "original is kept.")
                                   .arg(id)
                                   .arg(redactedPages)
                                   .arg(entry->pageCount));
    for (const QString &name : {LibraryDocument::originalFileName, QStringLiteral("redactions.json")}) {
        const QString path = _checkedEntryFile(id, name);
        QFile file(path);
        // A file that is already gone is passed over, so a call that failed between the two files
        // can be repeated.
        if (file.exists() && !file.remove())
            throw LibraryException(QStringLiteral("Cannot delete %1: %2").arg(path, file.errorString()));
    }
    // Set only after both files are gone. createDocument reads this status as a removal on purpose
    // and does not bring the original back.
    entry->status = DocumentStatus::exported;
    entry->updatedAt = LibraryTime::utc(_nowUtc());
    _saveIndex({entry, true, {}});
}

QCoro::Task<> LibraryService::rename(QString id, QString title)
{
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    Turn turn(this);
    _ensureInitialized();
    const std::shared_ptr<LibraryDocument> entry = _findById(id);
    if (!entry)
        co_return;
    // Tested before the entry is touched, so a refused title changes nothing. An unknown id has
    // already returned by then, without an error.
    if (const std::optional<QString> refused = titleProblem(title))
        throw LibraryException(*refused);
    // Only the index changes: folders and files are named by id, so nothing is renamed on disk.
    entry->title = title;
    entry->updatedAt = LibraryTime::utc(_nowUtc());
    _saveIndex({entry, true, {}});
}

std::optional<QString> LibraryService::titleProblem(const QString &title)
{
    // Trimming serves the test alone; a title such as " a " passes and keeps its spaces.
    if (title.trimmed().isEmpty())
        return QStringLiteral("Not renamed: a name cannot be empty.");
    if (title == QLatin1String(".") || title == QLatin1String(".."))
        return QStringLiteral("Not renamed: a name cannot be \".\" or \"..\".");
    if (title.contains(QLatin1Char('/')) || title.contains(QLatin1Char('\\')))
        return QStringLiteral("Not renamed: a name cannot contain / or \\.");
    // Code points, not UTF-16 units, so an emoji stored as a surrogate pair counts once toward the
    // length limit below.
    const QList<uint> points = title.toUcs4();
    const auto breaksLine = [](uint c) {
        const QChar::Category category = QChar::category(char32_t(c));
        return category == QChar::Other_Control || category == QChar::Separator_Line ||
               category == QChar::Separator_Paragraph;
    };
    if (std::any_of(points.cbegin(), points.cend(), breaksLine))
        return QStringLiteral("Not renamed: a name cannot contain line breaks or tabs.");
    // A title of nothing but zero-width spaces gets past trimmed(), which does not take them for
    // white space, and is caught here.
    if (std::none_of(points.cbegin(), points.cend(), isVisibleInTitle))
        return QStringLiteral("Not renamed: a name needs at least one visible character.");
    if (title.toUcs4().size() > maxTitleLength)
        return QStringLiteral("Not renamed: a name can be at most %1 characters long.").arg(maxTitleLength);
    return std::nullopt;
}

QCoro::Task<> LibraryService::markShared(QString id)
{
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    Turn turn(this);
    _ensureInitialized();
    const std::shared_ptr<LibraryDocument> entry = _findById(id);
    if (!entry)
        co_return;
    // One reading for both fields, so they are equal after a share.
    const LibraryTime now = LibraryTime::utc(_nowUtc());
    entry->lastSharedAt = now;
    entry->updatedAt = now;
    _saveIndex({entry, true, {}});
}

QCoro::Task<> LibraryService::deleteDocument(QString id)
{
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    Turn turn(this);
    _ensureInitialized();
    // "..", "a/b" and the like would name a folder outside scans.
    if (!LibraryDocument::isValidId(id))
        co_return;
    // An id without an entry does not end the call, so a deletion whose folder could not be
    // removed can be repeated.
    m_documents.removeIf([&](const auto &doc) { return doc->id == id; });
    // Saved before the folder goes: a stop in between leaves a folder without an entry and not an
    // entry without its files.
    _saveIndex({nullptr, false, {id}});
    const QString folder = _entryFolder(id);
    if (isFolderOrLink(folder))
        m_fileSystem->removeAll(folder);
}

QCoro::Task<int> LibraryService::deleteAllDocuments()
{
    QCoro::Task<> turnTask = _takeTurn();
    co_await std::move(turnTask);
    Turn turn(this);
    _ensureInitialized();
    // Keeps the entries past clear(), since their ids are needed to find the folders.
    const QList<std::shared_ptr<LibraryDocument>> kept = m_documents;
    QStringList ids;
    for (const auto &doc : kept)
        ids.append(doc->id);
    m_documents.clear();
    // As in deleteDocument, the index lets go of the entries before their folders are deleted.
    _saveIndex({nullptr, false, ids});
    m_indexTrusted = true;

    int failures = 0;
    for (const auto &doc : kept) {
        const QString folder = _entryFolder(doc->id);
        // One folder that cannot be deleted is counted and the others are still tried. Its entry
        // is gone from the list all the same, so the returned number is about folders left behind.
        try {
            if (isFolderOrLink(folder))
                m_fileSystem->removeAll(folder);
        } catch (const std::exception &e) {
            qCDebug(lcLibrary).noquote() << QStringLiteral("LibraryService: failed to delete %1: %2")
                                                .arg(doc->id, QString::fromUtf8(e.what()));
            ++failures;
        }
    }
    qCDebug(lcLibrary).noquote()
        << QStringLiteral("LibraryService: cleared all documents (%1 deleted, %2 failures)").arg(kept.size()).arg(failures);
    _sweepOrphanFolders();
    co_return failures;
}

} // namespace quendral
