#pragma once

#include "services/library/document_status.h"
#include "services/library/library_time.h"

#include <QString>

#include <optional>

namespace quendral {

// One entry of the document library. Its fields, in this order, are the keys of its object in
// the index. Paths are relative to the library root.
struct LibraryDocument {
    QString id;
    QString title;
    LibraryTime createdAt;
    LibraryTime updatedAt;
    int pageCount = 0;
    QString originalFilePath;
    std::optional<QString> redactedFilePath;
    // The pages the redacted PDF holds, which an export of chosen pages makes fewer than
    // pageCount; none until a redacted PDF was recorded (and in indexes written before).
    std::optional<int> redactedPageCount;
    QString thumbnailPath;
    DocumentStatus status = DocumentStatus::notRedacted;
    std::optional<LibraryTime> lastSharedAt;
    // What the document was opened from (libraryfiles::contentSha256 of the PDF, or of the page
    // images in order), so opening it again finds this entry; none in indexes written before.
    std::optional<QString> contentSha256;

    bool operator==(const LibraryDocument &other) const = default;

    static inline const QString originalFileName = QStringLiteral("original.pdf");
    static inline const QString redactedFileName = QStringLiteral("redacted.pdf");
    static inline const QString thumbnailFileName = QStringLiteral("thumbnail.jpg");

    // An id names one folder inside scans: one path component, nothing that leaves the folder.
    static bool isValidId(const QString &id);
    // scans/<id>/<fileName>, the only form an entry's stored paths may take.
    static QString entryPath(const QString &id, const QString &fileName);
};

} // namespace quendral
