/*
 * Declares the temp folder tests; a slot ending in _data supplies the rows for its namesake.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class TempFolderTest : public QObject {
    Q_OBJECT
private slots:
    void createsAPrivateFolder();
    void refusesAFolderOthersCanEnter();
    void refusesAFolderOfAnotherUser();
    void refusesASymlink();
    void filesAreUniqueExclusiveAndPrivate();
    void aSharedFolderTakenByAnotherUserGivesAFreshOne();
    void filesGoToTheDiskFolderWhenTheFolderLacksRoom_data();
    void filesGoToTheDiskFolderWhenTheFolderLacksRoom();
    void aFullFolderNamesWhyItsDiskFolderWasRefused_data();
    void aFullFolderNamesWhyItsDiskFolderWasRefused();

private:
    /* Shared by the whole run, as Qt Test calls the slots on one object; deleted with it. */
    QTemporaryDir m_base;
};
