/*
 * Declares a Qt Test class for hand-overs between program instances: the framework calls init
 * before each test function, and a slot ending in _data supplies the rows for the slot named
 * without that ending.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class SingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void handOverArrives();
    void earlyPathsArriveOnceInOrderWhenTheHandlerExists();
    void silentPeerIsDroppedAndALaterHandOverWorks();
    void badFramesAreNotDelivered_data();
    void badFramesAreNotDelivered();
    void minimisedWindowIsRestoredWithOrWithoutPath();
    void deadOwnersLockAndLeftoverSocketMakeAPrimary();
    void heldLockWithoutListenerGoesOnAloneInTime();
    void whatStandsInPlaceOfAnInstanceFileIsReplaced_data();
    void whatStandsInPlaceOfAnInstanceFileIsReplaced();
    void startsSeeingOtherRuntimeFoldersFindEachOther();
    void librariesSharingARuntimeFolderKeepTheirOwnHandOvers();
    void unusableFolderRunsUnguarded();

private:
    QString folder() const;
    /* One folder for the whole test object, removed when the object is destroyed and not between
       test functions. */
    QTemporaryDir m_base;
};
