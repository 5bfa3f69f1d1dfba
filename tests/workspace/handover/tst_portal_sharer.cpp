/*
 * Checks which route a share takes over D-Bus and what happens when a route is absent or fails.
 * Each test gets a fresh private bus and temporary folder, offers the fake portal, the fake file
 * manager, both or neither, then runs share() on a separate client connection and reads what the
 * fakes recorded. The expected order is the portal, then the file manager, then opening the
 * folder, and finally an exception. Fakes have to be offered before share() starts, because their
 * presence on the bus decides the route.
 */
#include "tst_portal_sharer.h"

#include "await.h"
#include "workspace/export/portal_sharer.h"
#include "fake_desktop.h"

#include <QDesktopServices>
#include <QFile>
#include <QTest>

#include <fcntl.h>

using namespace quendral;

// Lets the enum travel through QTest::addColumn and QFETCH, which store values as QVariant.
Q_DECLARE_METATYPE(FakeEmailPortal::Handle)

namespace {

QString clientName() { return QStringLiteral("handover-client"); }
QString portalName() { return QStringLiteral("handover-portal"); }
QString fileManagerName() { return QStringLiteral("handover-file-manager"); }

} // namespace

void PortalSharerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_bus = std::make_unique<test::PrivateBus>();
    QVERIFY2(m_bus->start(), qPrintable(m_bus->error()));
}

void PortalSharerTest::cleanup()
{
    // The bus object goes while the fakes registered on its connections still exist. Implicit
    // member destruction would run the other way round, since m_bus is declared before them.
    m_bus.reset();
    m_portal.reset();
    m_fileManager.reset();
    m_dir.reset();
}

QString PortalSharerTest::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

void PortalSharerTest::offerPortal()
{
    QDBusConnection bus = m_bus->connect(portalName());
    QVERIFY(bus.isConnected());
    m_portal = std::make_unique<FakeEmailPortal>(bus);
    // The object is registered before the service name, so a client that sees the name already
    // finds something answering at the path.
    QVERIFY(bus.registerObject(PortalSharer::portalPath(), m_portal.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(PortalSharer::portalService()));
}

void PortalSharerTest::offerFileManager()
{
    QDBusConnection bus = m_bus->connect(fileManagerName());
    QVERIFY(bus.isConnected());
    m_fileManager = std::make_unique<FakeFileManager>();
    QVERIFY(bus.registerObject(PortalSharer::fileManagerPath(), m_fileManager.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(PortalSharer::fileManagerService()));
}

void PortalSharerTest::portalReadsBothFilesThroughReadOnlyDescriptors()
{
    offerPortal();
    offerFileManager();
    // Quotes, a semicolon and $(x) would be altered or run if the name ever passed through a
    // shell; descriptors carry the content whatever the name is.
    const QString pdf = writeFile(QStringLiteral("contract \"v2\"; $(x).pdf"), "%PDF-1.4 redacted");
    const QString csv = writeFile(QStringLiteral("contract \"v2\"; $(x)_redaction_log.csv"), "page,category\n");

    PortalSharer sharer(m_bus->connect(clientName()));
    test::await(sharer.share({pdf, csv}, QRect(100, 100, 200, 200)));

    QCOMPARE(m_portal->calls, 1);
    QCOMPARE(m_portal->contents, (QList<QByteArray>{"%PDF-1.4 redacted", "page,category\n"}));
    QCOMPARE(m_portal->accessModes, (QList<int>{O_RDONLY, O_RDONLY}));
    QVERIFY(m_fileManager->shown.isEmpty());
}

void PortalSharerTest::completesWhenThePortalAnswers_data()
{
    QTest::addColumn<FakeEmailPortal::Handle>("handle");
    QTest::addColumn<bool>("waits");
    QTest::addColumn<uint>("response");
    QTest::addColumn<bool>("folderShown");
    QTest::newRow("sent on the announced path") << FakeEmailPortal::Handle::Expected << true << 0u << false;
    QTest::newRow("older portal answers on a path of its own")
        << FakeEmailPortal::Handle::OwnPath << true << 0u << false;
    QTest::newRow("user cancelled the mail") << FakeEmailPortal::Handle::Expected << true << 1u << false;
    // Response 2 is the one answer that falls back to the file manager; 1, a cancelled mail, ends
    // the share just as 0 does.
    QTest::newRow("portal found no mail program shows the folder")
        << FakeEmailPortal::Handle::Expected << true << 2u << true;
    // With no handle there is nothing to wait for, so answer() is not called and the response
    // column goes unused.
    QTest::newRow("no request handle completes at once") << FakeEmailPortal::Handle::None << false << 0u << false;
}

void PortalSharerTest::completesWhenThePortalAnswers()
{
    QFETCH(FakeEmailPortal::Handle, handle);
    QFETCH(bool, waits);
    QFETCH(uint, response);
    QFETCH(bool, folderShown);
    offerPortal();
    offerFileManager();
    m_portal->handle = handle;
    // Holds the response back until answer(), which leaves a window to check that the share is
    // still pending.
    m_portal->answerAtOnce = false;
    const QString pdf = writeFile(QStringLiteral("page.pdf"), "%PDF");

    auto sharer = std::make_unique<PortalSharer>(m_bus->connect(clientName()));
    QCoro::Task<> sharing = sharer->share({pdf}, QRect());
    QTRY_COMPARE(m_portal->calls, 1);
    if (waits) {
        // The export flow may drop its sharer while the mail program comes up.
        sharer.reset();
        // Runs the event loop for 100 ms so that a share finishing too early, or one relying on
        // the destroyed sharer, has time to show.
        QTest::qWait(100);
        QVERIFY(!sharing.isReady());
        m_portal->answer(response);
    }
    QTRY_VERIFY(sharing.isReady());
    // The task is already finished here; awaiting it brings out an exception it may hold.
    test::await(std::move(sharing));
    QCOMPARE(m_fileManager->shown.size(), folderShown ? 1 : 0);
}

void PortalSharerTest::portalGoneWhileWaitingShowsTheFolder()
{
    offerPortal();
    offerFileManager();
    m_portal->answerAtOnce = false;
    const QString pdf = writeFile(QStringLiteral("page.pdf"), "%PDF");

    PortalSharer sharer(m_bus->connect(clientName()));
    QCoro::Task<> sharing = sharer.share({pdf}, QRect());
    QTRY_COMPARE(m_portal->calls, 1);
    // Looks up by name the connection offerPortal() opened and drops only the service name. No
    // response is ever sent, so losing the name is what has to end the wait.
    QVERIFY(QDBusConnection(portalName()).unregisterService(PortalSharer::portalService()));
    QTRY_VERIFY(sharing.isReady());
    test::await(std::move(sharing));
    QCOMPARE(m_fileManager->shown.size(), 1);
}

void PortalSharerTest::withoutPortalTheFileManagerShowsTheFiles()
{
    offerFileManager();
    // The names need proper URL encoding: left raw, "#1 ü.pdf" would be parsed as a fragment and
    // toLocalFile() would lose it.
    const QString pdf = writeFile(QStringLiteral("50% #1 ü.pdf"), "%PDF");
    const QString csv = writeFile(QStringLiteral("50% #1 ü_redaction_log.csv"), "page\n");
    bool opened = false;

    // The opener sets the flag and reports success, so a needless call would be caught by the last
    // check.
    PortalSharer sharer(m_bus->connect(clientName()), [&opened](const QUrl &) { return opened = true; });
    test::await(sharer.share({pdf, csv}, QRect()));

    QCOMPARE(m_fileManager->shown.size(), 2);
    QCOMPARE(QUrl(m_fileManager->shown.at(0)).toLocalFile(), pdf);
    QCOMPARE(QUrl(m_fileManager->shown.at(1)).toLocalFile(), csv);
    QVERIFY(!opened);
}

void PortalSharerTest::withoutFileManagerTheFolderOpens()
{
    const QString pdf = writeFile(QStringLiteral("page.pdf"), "%PDF");
    UrlCatcher catcher;
    // No opener is passed to the sharer here, so the default one is exercised; the handler catches
    // its file URL before any desktop program gets it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    PortalSharer sharer(m_bus->connect(clientName()));
    test::await(sharer.share({pdf}, QRect()));
    // Removed before the comparison, which returns from the test when it fails.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(m_dir->path())});
}

void PortalSharerTest::nothingTakesTheFilesThrows()
{
    const QString pdf = writeFile(QStringLiteral("page.pdf"), "%PDF");
    // Nothing is offered on the bus and the opener refuses, so every route is used up.
    PortalSharer sharer(m_bus->connect(clientName()), [](const QUrl &) { return false; });
    QVERIFY_THROWS_EXCEPTION(SharingUnavailable, test::await(sharer.share({pdf}, QRect())));
}

void PortalSharerTest::unreadableFileThrowsBeforeAsking()
{
    offerPortal();
    const QString pdf = writeFile(QStringLiteral("page.pdf"), "%PDF");
    // The portal is present and the opener would accept, so the error can only come from the
    // missing second file. Zero calls then shows that the readable first file was not sent alone.
    PortalSharer sharer(m_bus->connect(clientName()), [](const QUrl &) { return true; });
    QVERIFY_THROWS_EXCEPTION(ShareError,
                             test::await(sharer.share({pdf, m_dir->filePath(QStringLiteral("gone.csv"))}, QRect())));
    QCOMPARE(m_portal->calls, 0);
}
