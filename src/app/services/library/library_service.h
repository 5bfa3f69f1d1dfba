#pragma once

#include "base/clock.h"
#include "services/library/library_document.h"
#include "services/library/library_file_system.h"
#include "services/library/library_index_codec.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quendral {

class Latch;
class PdfDocument;

// The owner of the document library on disk: <root>/index.json and one folder per entry in
// <root>/scans. UI thread only. Operations run one at a time in the order they were called,
// so a Clear all cannot sweep the folder of an entry that is still being created. Entries go
// out as pointers to const: a screen holding one sees a rename made here.
//
// Another process may work on the same library. Every write of the index holds an flock on
// <root>/index.lock, reads the index again and applies only this operation's change to it,
// through a temporary file of its own; a folder still being filled holds an flock on its
// ".writing" file, and no sweep takes a folder that the index on disk names or whose writer
// lives.
class LibraryService : public QObject {
    Q_OBJECT
public:
    using Entry = std::shared_ptr<const LibraryDocument>;
    // 32 random bits a call.
    using RandomSource = std::function<quint32()>;

    // Held in an entry folder while it is being filled.
    static inline const QString writingMarkerName = QStringLiteral(".writing");

    static inline const QString notInitializedMessage =
        QStringLiteral("LibraryService not initialized. Call init() first.");

    // The process's library, under the application-support folder.
    static LibraryService &instance();
    static QString defaultRootPath();

    // rootPath empty: defaultRootPath() at init.
    explicit LibraryService(QString rootPath = {}, Clock &clock = Clock::system(), RandomSource random = {},
                            LibraryFileSystem &fileSystem = LibraryFileSystem::real(), QObject *parent = nullptr);
    ~LibraryService() override;

    // Fails when the library folders cannot be made, or the index can neither be read nor
    // rebuilt; the service then stays uninitialised, nothing is written, and a later call
    // tries again.
    QCoro::Task<> init();

    QList<Entry> documents() const;
    std::optional<QString> rootPath() const { return m_rootPath; }
    bool initialized() const { return m_initialized; }
    bool indexTrusted() const { return m_indexTrusted; }
    std::optional<QString> activeDocumentId() const { return m_activeDocumentId; }
    void setActiveDocumentId(std::optional<QString> id) { m_activeDocumentId = std::move(id); }

    // The root joined with a relative path that stays inside it; an empty text (naming
    // nothing) for an absolute path, one that climbs out or leads out through a link, or
    // before the root is set.
    QString resolve(const QString &relativePath) const;
    bool hasOriginal(const LibraryDocument &entry) const;

    // sourcePath: a PDF copied as the original; else imagePaths (JPEG or PNG) are built
    // into one; else no original is written.
    QCoro::Task<Entry> createDocument(int pageCount, std::optional<QStringList> imagePaths,
                                      std::optional<QString> sourcePath, QString title);
    // unredactedCopy: the export was not redacted; the entry keeps its redacted file and
    // status and only its update time changes.
    QCoro::Task<> updateWithRedaction(QString id, QString exportedPdfPath, bool unredactedCopy = false);
    QCoro::Task<> deleteOriginalAfterExport(QString id);
    // Throws LibraryException with titleProblem's text for a name it refuses.
    QCoro::Task<> rename(QString id, QString title);
    static constexpr int maxTitleLength = 120;
    // Why a name cannot be a document's title ("Not renamed: …"); none when it can.
    static std::optional<QString> titleProblem(const QString &title);
    QCoro::Task<> markShared(QString id);
    QCoro::Task<> deleteDocument(QString id);
    // The number of entry folders that could not be deleted.
    QCoro::Task<int> deleteAllDocuments();

    // Steps exposed for tests.
    static QString _idGroupForTime(qint64 msSinceEpoch);
    // Writes an image-only PDF of the JPEG or PNG files at outputPath, replacing it only once
    // complete. Blocking: run it in a worker.
    static void _buildPdfFromImages(const QStringList &imagePaths, const QString &outputPath,
                                    const QDateTime &createdAt);
    // First page, 150 pixels wide, as JPEG bytes; empty when Poppler renders nothing.
    // Blocking: run it in a worker.
    static QByteArray _renderThumbnail(const std::shared_ptr<PdfDocument> &document);

private:
    // What an operation throws when the service goes away while it waits.
    static inline const QString goneMessage =
        QStringLiteral("LibraryService: the service went away during the operation.");

    // Holds the service's one turn until it goes out of scope.
    class Turn {
    public:
        explicit Turn(LibraryService *service) : m_service(service) {}
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

    private:
        QPointer<LibraryService> m_service;
    };

    // Resumes when every operation called earlier has ended; the caller then makes a Turn.
    QCoro::Task<> _takeTurn();
    void _endTurn();
    void _ensureInitialized() const;

    QCoro::Task<> _init();
    QCoro::Task<> _loadIndex();
    QCoro::Task<> _rebuildIndex();
    // Appends an entry rebuilt from each recoverable folder in scans that no entry names yet,
    // then sorts the entries and saves the index (nothing is written when scans is missing).
    QCoro::Task<> _recoverFolders();
    // Keeps the index that could not be read beside it, before a new one is written: a copy of
    // its bytes, or the file moved aside when it could not be read at all. Returns the kept
    // file's name; throws when it cannot be kept.
    QString _keepUnreadableIndex(const QString &indexPath, const std::optional<QByteArray> &bytes);
    // What one operation changes in the index.
    struct IndexChange {
        std::shared_ptr<LibraryDocument> upsert; // added, or put in place of the entry with its id
        bool onlyIfPresent = false;              // an update: an entry deleted elsewhere stays deleted
        QStringList removed;                     // ids that go
    };
    // Under the index lock: the index on disk with this change, written and taken as ours.
    void _saveIndex(const IndexChange &change);
    void _saveIndex();
    // The entries another process may have written since; none when index.json is missing or
    // is no JSON array.
    std::optional<LibraryIndexRead> _readIndexOnDisk() const;
    QString _indexLockPath() const;
    // Removes the temporary files of index writes that were killed before their rename.
    void _sweepStaleIndexWrites();
    void _sweepOrphanFolders();
    QCoro::Task<> _generateThumbnail(std::shared_ptr<LibraryDocument> entry, bool fromRedacted);
    // The pages of an entry's redacted file; 0 when it is missing or unreadable.
    QCoro::Task<int> _redactedPageCount(QString id) const;
    std::shared_ptr<LibraryDocument> _findById(const QString &id) const;
    // The entry that was opened from the same bytes (contentSha256), or none.
    QCoro::Task<std::shared_ptr<LibraryDocument>> _findSameContent(QString content, std::optional<QString> sourcePath);
    // Writes the entry's original: a copy of the PDF, or one built from the page images.
    QCoro::Task<> _writeOriginal(QString id, std::optional<QStringList> imagePaths, std::optional<QString> sourcePath);
    QString _randomGroup() const;
    // A new id whose folder now exists, made here, empty and private.
    QString _createEntryFolder();

    QString _scansPath() const;
    QString _entryFolder(const QString &id) const;
    // The absolute path of an entry's file, checked to lie in its own real folder in scans;
    // throws otherwise.
    QString _checkedEntryFile(const QString &id, const QString &fileName) const;
    QDateTime _nowUtc() const;

    QString m_configuredRoot;
    Clock *m_clock;
    RandomSource m_random;
    LibraryFileSystem *m_fileSystem;

    std::optional<QString> m_rootPath;
    QList<std::shared_ptr<LibraryDocument>> m_documents;
    bool m_initialized = false;
    bool m_indexTrusted = false;
    std::optional<QString> m_activeDocumentId;

    bool m_busy = false;
    std::deque<std::shared_ptr<Latch>> m_waiting;
};

} // namespace quendral
