/*
 * Covers the way from the program's arguments to its first view: picking a launch file, sweeping
 * leftover files and running the start-up steps. The file tests use real files in temporary
 * folders, and LockedFile adds one deletion that fails. The sequence tests give runStartup the
 * callbacks of a Recorder, which notes the steps by name and can throw at a chosen one, so order
 * and failure handling can be read from its list and the log. The last test runs the real start
 * through startModuleRoot.
 */
#include "tst_startup.h"

#include "shell_fakes.h"

#include "shell/leftover_sweep.h"
#include "shell/launch_file.h"
#include "shell/module_root.h"
#include "shell/quendral_app.h"
#include "shell/review_service.h"
#include "shell/startup_sequence.h"

#include "fake_delay.h"
#include "services/pending_file_path.h"
#include "base/temp_folder.h"
#include "await.h"

#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quendral;

namespace {

// The folder must exist already, as QFile creates none. A failed QVERIFY marks the test as failed
// but by default returns only from this helper, so the caller runs on.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Real disk, with one name that cannot be deleted.
class LockedFile final : public SweepFileSystem {
public:
    explicit LockedFile(QString name) : m_name(std::move(name)) {}
    // Existence and listing go to the real disk; only removal is changed.
    bool exists(const QString &path) override { return SweepFileSystem::real().exists(path); }
    void remove(const QString &path) override
    {
        // Compared with the end of the path, so the name is locked in whichever folder it lies.
        // sweepErrors needs this for quendral_spans.json, which it puts in both folders. The throw
        // comes before the disk is touched, so the file really stays.
        if (path.endsWith(m_name))
            throw std::runtime_error("locked");
        SweepFileSystem::real().remove(path);
    }
    QStringList fileNames(const QString &folder) override { return SweepFileSystem::real().fileNames(folder); }

private:
    QString m_name;
};

} // namespace

void TestStartup::launchFile_data()
{
    QTest::addColumn<QStringList>("names"); // files made in the folder first
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // a name in the folder, or empty for none

    QTest::newRow("upper-case extension taken, second not examined")
        << QStringList{"a.PDF", "b.pdf"} << QStringList{"a.PDF", "b.pdf"} << "a.PDF";
    // missing.pdf is taken on its name although nothing is there, while y.pdf.txt and
    // dir.pdf/plain below are taken because they exist.
    QTest::newRow("a missing pdf is taken, so the workspace says it is missing")
        << QStringList{"c.jpeg"} << QStringList{"missing.pdf", "c.jpeg"} << "missing.pdf";
    QTest::newRow("two extensions, last one pdf") << QStringList{"x.txt.pdf"} << QStringList{"x.txt.pdf"} << "x.txt.pdf";
    QTest::newRow("an existing file of another kind is taken, to be refused with its reason")
        << QStringList{"y.pdf.txt"} << QStringList{"y.pdf.txt"} << "y.pdf.txt";
    QTest::newRow("an existing file without extension is taken") << QStringList{"dir.pdf/plain"}
                                                                 << QStringList{"dir.pdf/plain"} << "dir.pdf/plain";
    // The file plain is made only so that dir.pdf exists as a folder.
    QTest::newRow("option and empty text skipped, a folder taken")
        << QStringList{"dir.pdf/plain"} << QStringList{"-verbose", "", "dir.pdf"} << "dir.pdf";
    // "offscreen" becomes a path in the folder like other plain arguments, but nothing exists
    // there and it has no pdf ending, so the search goes on to p.png.
    QTest::newRow("an option's value that names nothing is skipped")
        << QStringList{"p.png"} << QStringList{"-platform", "offscreen", "p.png"} << "p.png";
    QTest::newRow("nothing but options") << QStringList{} << QStringList{"-platform", "offscreen"} << "";
    QTest::newRow("png and jpg taken") << QStringList{"p.png"} << QStringList{"p.png"} << "p.png";
}

void TestStartup::launchFile()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &name : names) {
        // A name may contain a folder, as dir.pdf/plain does, and touch cannot create the file
        // until that folder exists.
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        touch(dir.filePath(name));
    }
    QStringList absolute;
    // Options and the empty text are passed on as they are; filePath would put the folder in front
    // and hide the leading dash.
    for (const QString &argument : arguments)
        absolute << (argument.isEmpty() || argument.startsWith(u'-') ? argument : dir.filePath(argument));
    const auto taken = launchFileFromArguments(absolute);
    // An empty expected name stands for no launch file at all, not for an empty path.
    if (expected.isEmpty())
        QVERIFY(!taken);
    else
        QCOMPARE(taken.value_or(QString()), dir.filePath(expected));
}

void TestStartup::sweepRemovesEverythingTheProgramLeft()
{
    // What a run killed mid-document leaves: every kind of file the program writes to its
    // private folder, made the way the program makes them.
    QTemporaryDir dir;
    const TempFolder temp(dir.filePath(QStringLiteral("private")));
    // The returned paths are kept for the checks below, since the test gives only the start and
    // the end of each name.
    const QStringList left{
        temp.writeFile(QStringLiteral("quendral_page_3_"), QStringLiteral(".jpg"), "page"),
        temp.writeFile(QStringLiteral("quendral_import_"), QStringLiteral(".png"), "unredacted copy"),
        temp.writeFile(QStringLiteral("quendral_import_"), QStringLiteral(".jpeg"), "unredacted copy"),
        temp.writeFile(QStringLiteral("quendral_export_1765843200000_p1_"), QStringLiteral(".raw"), "pixels"),
        temp.createFile(QStringLiteral("quendral_stamp_"), QStringLiteral("_0.png")),
        temp.writeFile(QStringLiteral("quendral_review_"), QStringLiteral(".png"), "composed page"),
        temp.writeFile(QStringLiteral("quendral_page_4_"), QStringLiteral(".JPG"), "page"),
    };
    const QDir privateFolder(temp.path());
    // touch needs this folder for the first of the kept files.
    privateFolder.mkdir(QStringLiteral("sub"));
    // Three near misses: a fitting name one folder down, a name without the prefix and one with a
    // capital Q. The prefix is matched by case, though the upper-case .JPG above is still swept.
    const QStringList kept{privateFolder.filePath(QStringLiteral("sub/quendral_page_5.jpg")),
                           privateFolder.filePath(QStringLiteral("other.jpg")),
                           privateFolder.filePath(QStringLiteral("Quendral_page_6.jpg"))};
    // The fixed names in a shared folder go; other files there stay, whatever their prefix.
    const QDir shared(dir.filePath(QStringLiteral("shared")));
    QVERIFY(QDir().mkpath(shared.path()));
    const QStringList sharedGone{shared.filePath("quendral_diag_p3_ssn.txt"), shared.filePath("quendral_spans.json"),
                                 shared.filePath("quendral_span_tally.json")};
    // Both names would be swept from the private folder, so it is the folder they lie in that
    // spares them here.
    const QStringList sharedKept{shared.filePath("quendral_import_1.png"), shared.filePath("quendral_page_1.jpg")};
    for (const QString &path : kept + sharedGone + sharedKept)
        touch(path);

    sweepLeftovers(temp.path(), {shared.path()});
    for (const QString &path : left + sharedGone)
        QVERIFY2(!QFile::exists(path), qPrintable(path));
    for (const QString &path : kept + sharedKept)
        QVERIFY2(QFile::exists(path), qPrintable(path));
}

void TestStartup::sweepSparesAFolderAnotherInstanceUses()
{
    // flock locks belong to an open file, so a second claim in one process stands for a second
    // instance.
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("quendral_page_1_a.jpg"));
    touch(live);
    // The lock has to outlive this call although nothing is kept from it; the refused second claim
    // shows that it does.
    QVERIFY(claimTempFolder(dir.path()));
    QVERIFY(!claimTempFolder(dir.path()));
    // The real step has to respect the claim: the folder is still held from above, so its files
    // must be left alone.
    StartupSteps::real().sweep(dir.path());
    QVERIFY(QFile::exists(live));
    // The lock file itself is no leftover of the program.
    sweepLeftovers(dir.path(), {});
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral(".in_use.lock"))));
    // sweepLeftovers does not look at the lock and removes the page that the real step spared, so
    // it was the claim that had saved it.
    QVERIFY(!QFile::exists(live));
}

void TestStartup::sweepErrors()
{
    QTemporaryDir dir;
    const QDir privateFolder(dir.filePath(QStringLiteral("private")));
    const QDir shared(dir.filePath(QStringLiteral("shared")));
    QVERIFY(QDir().mkpath(privateFolder.path()) && QDir().mkpath(shared.path()));
    for (const char *name : {"quendral_import_1.png", "quendral_page_1.jpg", "quendral_spans.json"})
        touch(privateFolder.filePath(QString::fromLatin1(name)));
    for (const char *name : {"quendral_diag_p3_ssn.txt", "quendral_spans.json", "quendral_span_tally.json"})
        touch(shared.filePath(QString::fromLatin1(name)));
    // This name exists in both folders, so one locked name tests both ways of handling an error.
    LockedFile locked(QStringLiteral("quendral_spans.json"));
    sweepLeftovers(privateFolder.path(), {shared.path()}, locked);
    // In the private folder one stuck file keeps none of the others.
    QVERIFY(!QFile::exists(privateFolder.filePath("quendral_import_1.png")));
    QVERIFY(!QFile::exists(privateFolder.filePath("quendral_page_1.jpg")));
    QVERIFY(QFile::exists(privateFolder.filePath("quendral_spans.json")));
    // In the shared folders the first error ends the sweep.
    QVERIFY(!QFile::exists(shared.filePath("quendral_diag_p3_ssn.txt")));
    // The first shared file is gone and the second is locked, so the sweep ends before it reaches
    // this third one.
    QVERIFY(QFile::exists(shared.filePath("quendral_span_tally.json")));

    // No private folder: the shared names still go.
    LockedFile none(QStringLiteral("nothing"));
    // None of the files ends in "nothing", so deletion works normally here and clears what the
    // stopped sweep left.
    sweepLeftovers(QString(), {shared.path()}, none);
    QVERIFY(!QFile::exists(shared.filePath("quendral_spans.json")));
    QVERIFY(!QFile::exists(shared.filePath("quendral_span_tally.json")));
}

namespace {

// Supplies start-up steps that only write their names to calls, with an optional failure at one of
// them. The callbacks hold a pointer to this object, so it has to outlive the runStartup that uses
// them.
struct Recorder {
    QStringList calls;
    // Empty by default, which matches no step, so nothing throws.
    QString failing;
    bool onboardingDone = true;
    // Unset until the root starts, which tells a root that was not started from one started with
    // false.
    std::optional<bool> rootShowOnboarding;

    void step(const QString &name)
    {
        // Noted before the throw, so a step that fails is still in the list.
        calls << name;
        if (name == failing)
            throw std::runtime_error(("failure in " + name).toStdString());
    }

    StartupSteps steps()
    {
        StartupSteps s;
        s.installErrorHooks = [this] { step("hooks"); };
        s.tempFolder = [this] {
            step("temp");
            return QString();
        };
        s.sweep = [this](const QString &) { step("sweep"); };
        s.initRuntime = [this] { step("runtime"); };
        // A throw inside a coroutine is kept in its task and comes out where the task is awaited;
        // the plain steps above throw at the call itself.
        s.initSettings = [this]() -> QCoro::Task<> {
            step("settings");
            co_return;
        };
        s.recordFirstLaunch = [this]() -> QCoro::Task<> {
            step("firstLaunch");
            co_return;
        };
        s.initBackend = [this]() -> QCoro::Task<> {
            step("backend");
            co_return;
        };
        s.afterBackend = [this] { step("afterBackend"); };
        s.initLibrary = [this]() -> QCoro::Task<> {
            step("library");
            co_return;
        };
        // Tells whether onboarding is done, while startRoot receives whether to show it, so true
        // here becomes false there.
        s.readOnboarding = [this]() -> QCoro::Task<bool> {
            step("onboarding");
            co_return onboardingDone;
        };
        s.startRoot = [this](bool show) {
            // Written straight to the list and not through step(), so failing has no effect on the
            // root.
            calls << "root";
            rootShowOnboarding = show;
        };
        return s;
    }
};

} // namespace

void TestStartup::stepsRunInOrder()
{
    QTemporaryDir dir;
    touch(dir.filePath("doc.pdf"));
    pendingFilePath().setValue(std::nullopt);
    test::ShellLog log;
    Recorder recorder;
    test::await(runStartup({dir.filePath("doc.pdf")}, recorder.steps()));
    // The whole list is compared, so an added, lost or moved step fails the test. Note that the
    // temp folder and the sweep come before the error hooks.
    QCOMPARE(recorder.calls, (QStringList{"temp", "sweep", "hooks", "runtime", "settings", "firstLaunch", "backend",
                                          "afterBackend", "library", "onboarding", "root"}));
    QCOMPARE(recorder.rootShowOnboarding, std::optional<bool>(false));
    // No recorded step touches the pending slot, so runStartup itself must have put the launch
    // file there.
    QCOMPARE(pendingFilePath().value().value_or(QString()), dir.filePath("doc.pdf"));
    QCOMPARE(log.count("[main] Launch file from args: " + dir.filePath("doc.pdf")), 1);
    QCOMPARE(log.count("Supabase initialized."), 1);
    pendingFilePath().setValue(std::nullopt);
}

// Each row names the step that throws and what the root should then be told about onboarding.
void TestStartup::failedStepStillStartsRoot_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("showOnboarding");
    QTest::newRow("no temp folder") << "temp" << false;
    QTest::newRow("runtime set-up throws") << "runtime" << false;
    QTest::newRow("settings load throws") << "settings" << false;
    QTest::newRow("backend init throws") << "backend" << false;
    QTest::newRow("library init throws") << "library" << false;
    // With no answer to go by, onboarding is shown and not skipped. In the other rows the read
    // still gives true, so it stays hidden.
    QTest::newRow("onboarding read throws: shown") << "onboarding" << true;
}

void TestStartup::failedStepStillStartsRoot()
{
    QFETCH(QString, failing);
    QFETCH(bool, showOnboarding);
    test::ShellLog log;
    Recorder recorder;
    recorder.failing = failing;
    // The wait must end normally: runStartup deals with the failure itself, and an exception
    // passed on would fail the test here.
    test::await(runStartup({}, recorder.steps()));
    QCOMPARE(recorder.calls.last(), QStringLiteral("root"));
    QCOMPARE(recorder.rootShowOnboarding, std::optional<bool>(showOnboarding));
    // A failed backend has a log line of its own in place of the success line, and the library is
    // still set up after it.
    if (failing == "backend") {
        QCOMPARE(log.count("Supabase init failed: failure in backend"), 1);
        QCOMPARE(log.count("Supabase initialized."), 0);
        QVERIFY(recorder.calls.contains("library"));
    } else if (failing != "temp") {
        // The other failures are reported once in the fatal form; for the temp folder the log is
        // not checked.
        QCOMPARE(log.countStartingWith("FATAL ERROR:\nfailure in " + failing), 1);
    }
}

void TestStartup::firstLaunchKeepsItsFirstValue()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.ini");
    FakeClock clock;
    ReviewService service([file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); }, clock);
    test::await(service.recordFirstLaunchIfNeeded());
    // Taken before the clock moves, in the unit the service stores: milliseconds since the epoch.
    const qint64 first = clock.current.toMSecsSinceEpoch();
    // Three days later a second write would store another number, so an overwritten value would
    // show.
    clock.current = clock.current.addDays(3);
    test::await(service.recordFirstLaunchIfNeeded());
    QCOMPARE(QSettings(file, QSettings::IniFormat).value(ReviewService::firstLaunchKey).toLongLong(), first);
}

void TestStartup::moduleStartTakesTheLaunchFile()
{
    // The real services, on the test's own preference and data folders.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("launch.pdf");
    touch(pdf);
    pendingFilePath().setValue(std::nullopt);
    test::ShellLog log;
    // The leading dash makes "--flag" an option, which leaves the pdf as the launch file. The
    // returned widget belongs to the test and is deleted at its end.
    std::unique_ptr<QWidget> frame(startModuleRoot({"--flag", pdf}));
    // The path is already set when startModuleRoot returns, while the QuendralApp inside the frame
    // may come later and is waited for.
    QCOMPARE(pendingFilePath().value().value_or(QString()), pdf);
    QTRY_VERIFY(frame->findChild<QuendralApp *>());
    // No backend is configured in a test build: the run goes on without accounts.
    QCOMPARE(log.countStartingWith("Supabase init failed: "), 1);
    pendingFilePath().setValue(std::nullopt);
}
