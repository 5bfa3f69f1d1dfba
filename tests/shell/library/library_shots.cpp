// Pictures of the Library list and the document viewer for the shell's screenshot run.
#include "library_shots.h"

#include "library_world.h"

#include "await.h"

#include "services/export/image_pdf_writer.h"
#include "shell/library/document_viewer_screen.h"
#include "shell/library/library_list_screen.h"

#include <QPainter>
#include <QTest>

#include <cstdio>

namespace quendral::test {

namespace {

// A letter-sized page with lines of grey "text", some of them blacked out when redacted.
QByteArray documentPdf(int pages, bool redacted)
{
    // Builds the PDF in memory, one 612 by 792 pixel image per page. With the same page count, the
    // plain and the redacted variant differ only in the black bars, so a redacted entry's two
    // files show the same text.
    ImagePdfWriter writer;
    for (int page = 0; page < pages; ++page) {
        QImage image(612, 792, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        QFont font = painter.font();
        font.setPixelSize(20);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(60, 50, 500, 30), Qt::AlignLeft, QStringLiteral("Statement — page %1").arg(page + 1));
        for (int line = 0; line < 24; ++line) {
            const int y = 110 + line * 26;
            const int width = 420 + ((line * 37 + page * 11) % 80);
            painter.fillRect(QRect(60, y, width, 9), QColor(170, 170, 178));
            if (redacted && line % 5 == 2)
                painter.fillRect(QRect(60 + width / 3, y - 5, 150, 19), Qt::black);
        }
        // The painter lets go of the image before the writer reads it.
        painter.end();
        writer.addImagePage(image);
    }
    return writer.save();
}

// Imports a plain document and, when asked, attaches a blacked-out copy as its redacted file. The
// entry is looked up again by id at the end, so the caller gets it as the library holds it after
// the redaction.
LibraryService::Entry addEntry(LibraryWorld &world, const QString &title, int pages, bool redacted)
{
    // Each entry a document of its own: the same bytes would be one entry.
    const QString source = world.fixture.writeFile(QStringLiteral("source.pdf"),
                                                   documentPdf(pages, false) + "\n% " + title.toUtf8() + "\n");
    LibraryService::Entry entry = await(world.library->createDocument(pages, std::nullopt, source, title));
    if (redacted) {
        const QString exported = world.fixture.writeFile(QStringLiteral("exported.pdf"), documentPdf(pages, true));
        await(world.library->updateWithRedaction(entry->id, exported));
    }
    return world.find(entry->id);
}

// The neighbours and thumbnails the viewer asked for finish before it goes: a render still on its
// worker when the process ends is reported as a leak.
bool finishRenders(DocumentViewerScreen &viewer)
{
    if (QTest::qWaitFor([&viewer] { return !viewer.model().isRendering(); }, 10000))
        return true;
    std::fprintf(stderr, "library_viewer: renders still under way when the viewer closes\n");
    return false;
}

} // namespace

// Each screen lives in its own block, so it is gone before the next one is built. The result
// counts render waits that ran out, at most two per viewer and four in all.
int shootLibraryScreens(const std::function<void(QWidget &, const QString &)> &shoot)
{
    int failures = 0;
    LibraryWorld world;
    addEntry(world, QStringLiteral("Lease agreement"), 1, false);
    addEntry(world, QStringLiteral("Medical intake form"), 2, true);
    // Four pages, so that thumbnail index 3, awaited below, is the last one.
    const LibraryService::Entry shown = addEntry(world, QStringLiteral("Bank statement March"), 4, true);

    LibraryScreenDependencies dependencies;
    dependencies.library = world.library.get();
    {
        // A second world, because the first already holds entries.
        LibraryWorld empty;
        LibraryScreenDependencies none;
        none.library = empty.library.get();
        LibraryListScreen list(none);
        shoot(list, QStringLiteral("library_empty"));
    }
    {
        LibraryListScreen list(dependencies);
        shoot(list, QStringLiteral("library_list"));
    }
    {
        DocumentViewerScreen viewer(shown, dependencies);
        viewer.resize(1000, 700);
        viewer.show();
        // The picture is taken only once the first page and the last thumbnail are in. After ten
        // seconds it is taken anyway and counted as a failure, so there is still an image to look
        // at.
        const bool rendered = QTest::qWaitFor(
            [&viewer] {
                return viewer.model().pageSlot(0) == DocumentViewerModel::Slot::image
                       && viewer.model().thumbSlot(3) == DocumentViewerModel::Slot::image;
            },
            10000);
        if (!rendered) {
            std::fprintf(stderr, "library_viewer: the page did not render\n");
            ++failures;
        }
        shoot(viewer, QStringLiteral("library_viewer_redacted"));
        if (!finishRenders(viewer))
            ++failures;
    }
    {
        // Added after the list was shot, so the list picture holds three documents and not four.
        DocumentViewerScreen viewer(addEntry(world, QStringLiteral("Pay slip"), 2, false), dependencies);
        viewer.resize(1000, 700);
        viewer.show();
        if (!QTest::qWaitFor([&viewer] { return viewer.model().pageSlot(0) == DocumentViewerModel::Slot::image; },
                             10000)) {
            std::fprintf(stderr, "library_viewer_original: the page did not render\n");
            ++failures;
        }
        shoot(viewer, QStringLiteral("library_viewer_original"));
        if (!finishRenders(viewer))
            ++failures;
    }
    return failures;
}

} // namespace quendral::test
