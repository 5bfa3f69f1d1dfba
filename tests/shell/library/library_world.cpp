#include "library_world.h"

#include "await.h"

#include <QFile>

namespace quendral::test {

LibraryWorld::LibraryWorld() : library(fixture.start()) {}

LibraryService::Entry LibraryWorld::add(EntryState state, const QString &title, int pages)
{
    const QString source = fixture.writeFile(QStringLiteral("source.pdf"), letterPdf(pages));
    LibraryService::Entry entry = await(library->createDocument(pages, std::nullopt, source, title));
    const QString id = entry->id;
    if (state != EntryState::notRedacted) {
        const QString exported = fixture.writeFile(QStringLiteral("exported.pdf"), letterPdf(pages));
        await(library->updateWithRedaction(id, exported));
    }
    if (state == EntryState::exported)
        await(library->deleteOriginalAfterExport(id));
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
