/*
 * Sets up a real library on disk and brings entries into the states the screens tell apart. An
 * entry goes through the service's own steps of create, redact and delete original; only the
 * missing-file states are made by deleting files behind its back.
 */
#include "library_world.h"

#include "await.h"

#include <QFile>

namespace quendral::test {

LibraryWorld::LibraryWorld() : library(fixture.start()) {}

LibraryService::Entry LibraryWorld::add(EntryState state, const QString &title, int pages)
{
    // Each entry a document of its own: the same bytes would be one entry.
    static int added = 0;
    // The counter is shared by all worlds in the process, so no two sources have the same bytes.
    const QString source = fixture.writeFile(QStringLiteral("source.pdf"),
                                             letterPdf(pages) + "\n% entry " + QByteArray::number(++added) + "\n");
    LibraryService::Entry entry = await(library->createDocument(pages, std::nullopt, source, title));
    const QString id = entry->id;
    if (state != EntryState::notRedacted) {
        const QString exported = fixture.writeFile(QStringLiteral("exported.pdf"), letterPdf(pages));
        await(library->updateWithRedaction(id, exported));
    }
    if (state == EntryState::exported)
        await(library->deleteOriginalAfterExport(id));
    // Fetched again, because the paths removed below must be those recorded after the redaction.
    entry = find(id);
    if (state == EntryState::redactedMissing || state == EntryState::neither)
        removeFile(*entry->redactedFilePath);
    if (state == EntryState::neither)
        removeFile(entry->originalFilePath);
    return entry;
}

LibraryService::Entry LibraryWorld::find(const QString &id) const
{
    for (const LibraryService::Entry &entry : library->documents())
        if (entry->id == id)
            return entry;
    return nullptr;
}

void LibraryWorld::removeFile(const QString &relativePath) const
{
    QFile::remove(library->resolve(relativePath));
}

} // namespace quendral::test
