/*
 * Declares the list model's test slots, which Qt Test finds through the meta-object and runs in
 * the order they are declared.
 */
#pragma once

#include <QObject>

class TestListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows_data();
    void rows();
    void share_data();
    void share();
    void shareFailureIsReportedOnce();
    void deleteGuard();
    void deleteAsksAndRemoves();
    void clearAllBlockedThenCounts();
    void clearAllReportsFolderFailures();
    void openRebuildsWhenTheViewerCloses();
    void refreshInitialisesOnce();
};
