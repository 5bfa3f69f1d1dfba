/*
 * Declares the Qt Test slots that check PendingFilePath's value and signal.
 */
#pragma once

#include <QObject>

class PendingFilePathTest : public QObject {
    Q_OBJECT
private slots:
    void onlyChangesNotify();
    void aValueSetBeforeAnyListenerStays();
};
