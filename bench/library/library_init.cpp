// Start-up awaits LibraryService::init: an intact index of 500 entries against a rebuild of
// 100 entry folders.
#include "await.h"
#include "fixture_pdf.h"

#include "services/library/library_index_codec.h"
#include "services/library/library_service.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quendral;

namespace {

// Times how long a new LibraryService takes to initialise on a prepared folder, once with an index
// file present and once with entry folders alone. Each benchmark builds its library in a temporary
// directory outside the timed loop, then constructs a service on the same root in each iteration
// and awaits init. A fixture that cannot be written ends the program, so no figures come from a
// half-made library.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The number is written as eight hexadecimal digits, so ids have equal length and differ for each
// i: 255 ends in 000000ff.
QString entryId(int i) { return QStringLiteral("0afffe15-%1").arg(i, 8, 16, QLatin1Char('0')); }

void initIntactIndex(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    QList<LibraryDocument> documents;
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 500; ++i) {
        LibraryDocument doc;
        doc.id = entryId(i);
        doc.title = QStringLiteral("Scanned document %1").arg(i);
        // Entries lie one minute apart, so no two share a creation time; the last, number 499,
        // falls at 08:19.
        doc.createdAt = LibraryTime::utc(base.addSecs(i * 60));
        doc.updatedAt = doc.createdAt;
        doc.pageCount = 3;
        doc.originalFilePath = LibraryDocument::entryPath(doc.id, LibraryDocument::originalFileName);
        doc.thumbnailPath = LibraryDocument::entryPath(doc.id, LibraryDocument::thumbnailFileName);
        documents.append(doc);
        // Creates the library root as well, which the index file below needs, since writeFile
        // makes no folders.
        QDir().mkpath(root + "/scans/" + doc.id);
    }
    writeFile(root + "/index.json", LibraryIndexCodec::encode(documents));
    for (auto _ : state) {
        // Built inside the timed loop, so constructing and destroying the service count too.
        LibraryService service(root);
        test::await(service.init());
        benchmark::DoNotOptimize(service.documents().size());
    }
}

void initRebuild(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("library");
    const QByteArray pdf = test::makeFixturePdf({test::FixturePage{}});
    for (int i = 0; i < 100; ++i) {
        const QString folder = root + "/scans/" + entryId(i);
        QDir().mkpath(folder);
        writeFile(folder + "/original.pdf", pdf);
        writeFile(folder + "/thumbnail.jpg", "x");
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Removed before each init, so that an index left by an earlier round cannot spare the
        // rebuild. In the first round there is none, and the failed removal is ignored.
        QFile::remove(root + "/index.json");
        state.ResumeTiming();
        LibraryService service(root);
        test::await(service.init());
        benchmark::DoNotOptimize(service.documents().size());
    }
}

} // namespace

BENCHMARK(initIntactIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(initRebuild)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Set before the application object, because Qt reads the logging rules as it starts; debug
    // output would otherwise add to the timings.
    qputenv("QT_LOGGING_RULES", "quendral.*.debug=false");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
