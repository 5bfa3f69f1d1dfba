/*
 * Declares the tests of what follows a finished export: saving, printing, sharing, or closing the
 * sheet. Slots ending in _data supply rows.
 */
#pragma once

#include <QObject>

class ExportHandOverTest : public QObject {
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void saveTargetNotWritableFails();
    void hintMarkedOnlyAfterAChoice();
    void dismissalKeepsFilesAndRecord();
    void switchChangesTheSetting();
    void print_data();
    void print();
    void share_data();
    void share();
    void failingShare();
    void shareWithNowhereToHandTheFiles();
};
