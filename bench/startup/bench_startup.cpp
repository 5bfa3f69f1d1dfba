// Start-up up to the first screen: the command-line file, the leftover sweep, the error hooks,
// the model runtime, the redaction settings, the first-launch record, the backend, the library
// and the onboarding flag, in-process with the real settings and library services, on an empty
// library and on one of 500 entries. The first screen is started only once all of them are done,
// so this is the wait a user sees before it.
//
// Each run gets its own settings store and library service on a private folder; the sign-in
// session is kept in memory, not in the desktop keyring, so the figure does not hang on a
// keyring daemon that is missing here.

#include "services/library/library_index_codec.h"
#include "services/library/library_service.h"
#include "services/settings/redaction_settings.h"
#include "shell/account/backend_client.h"
#include "shell/account/session_store.h"
#include "shell/account/supabase_guard.h"
#include "shell/startup_sequence.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

using namespace quendral;

namespace {

QTemporaryDir *home = nullptr;

QString entryId(int i) { return QStringLiteral("5a7e0000-%1").arg(i, 8, 16, QLatin1Char('0')); }

QString makeLibrary(const QString &name, int entries)
{
    const QString root = home->filePath(name);
    QDir().mkpath(root + "/scans");
    if (entries == 0)
        return root;
    QList<LibraryDocument> documents;
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < entries; ++i) {
        LibraryDocument doc;
        doc.id = entryId(i);
        doc.title = QStringLiteral("Scanned document %1").arg(i);
        doc.createdAt = LibraryTime::utc(base.addSecs(i * 60));
        doc.updatedAt = doc.createdAt;
        doc.pageCount = 2;
        doc.originalFilePath = LibraryDocument::entryPath(doc.id, LibraryDocument::originalFileName);
        doc.thumbnailPath = LibraryDocument::entryPath(doc.id, LibraryDocument::thumbnailFileName);
        documents.append(doc);
        QDir().mkpath(root + "/scans/" + doc.id);
    }
    QFile index(root + "/index.json");
    const QByteArray bytes = LibraryIndexCodec::encode(documents);
    if (!index.open(QIODevice::WriteOnly) || index.write(bytes) != bytes.size())
        qFatal("cannot write the library index");
    return root;
}

void startupToFirstScreen(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const QString root = makeLibrary(QStringLiteral("library-%1").arg(entries), entries);
    const QString settingsPath = home->filePath(QStringLiteral("redaction-%1.ini").arg(entries));
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BackendClient::resetInstance();
        LibraryService library(root);
        RedactionSettings settings(std::make_unique<QSettings>(settingsPath, QSettings::IniFormat));
        StartupSteps steps = StartupSteps::real();
        steps.initSettings = [&settings] { return settings.init(); };
        steps.initLibrary = [&library] { return library.init(); };
        steps.initBackend = []() -> QCoro::Task<> {
            BackendClient::Options options = BackendClient::Options::fromBuild();
            options.store = std::make_shared<MemorySessionStore>();
            co_await BackendClient::initializeInstance(std::move(options));
            SupabaseGuard::markReady();
        };
        bool started = false;
        steps.startRoot = [&started](bool) { started = true; };
        state.ResumeTiming();

        QCoro::waitFor(runStartup({}, std::move(steps)));

        state.PauseTiming();
        if (!started || library.documents().size() != entries)
            state.SkipWithError("start-up did not reach the first screen with the whole library");
        shown = library.documents().size();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(shown);
}

} // namespace

BENCHMARK(startupToFirstScreen)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // A private home, runtime folder and preference store, so that no real user's files are read,
    // swept or written.
    QTemporaryDir dir;
    home = &dir;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "quendral.*=false");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("com.quendral"));
    QCoreApplication::setApplicationName(QStringLiteral("quendral"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
