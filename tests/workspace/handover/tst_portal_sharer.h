/*
 * Declares the fixture for the sharing tests: Qt Test calls init() and cleanup() around every test
 * and data row, so no bus, file or fake carries over.
 */
#pragma once

#include "fake_desktop.h"
#include "private_bus.h"

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PortalSharerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void portalReadsBothFilesThroughReadOnlyDescriptors();
    void completesWhenThePortalAnswers_data();
    void completesWhenThePortalAnswers();
    void portalGoneWhileWaitingShowsTheFolder();
    void withoutPortalTheFileManagerShowsTheFiles();
    void withoutFileManagerTheFolderOpens();
    void nothingTakesTheFilesThrows();
    void unreadableFileThrowsBeforeAsking();

private:
    // Returns the full path inside m_dir, so init() must have run.
    QString writeFile(const QString &name, const QByteArray &content);
    // The e-mail portal and the file manager each on a connection of their own.
    void offerPortal();
    void offerFileManager();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<quendral::test::PrivateBus> m_bus;
    // Both fakes stay null until their offer function runs; a test may read only those it offered.
    std::unique_ptr<FakeEmailPortal> m_portal;
    std::unique_ptr<FakeFileManager> m_fileManager;
};
