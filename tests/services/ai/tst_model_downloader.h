/*
 * Qt Test calls these private slots in turn, feeding each _data slot's rows to its namesake and
 * running cleanup() after every row.
 */
#pragma once

#include <QObject>

class ModelDownloaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void attempts_data();
    void attempts();
    void cachedFileIsUsedOnlyAboveTheLimit();
    void signedUrlFailures_data();
    void signedUrlFailures();
    void noClientSendsNoRequest();
    void signedAddressReachesNoLogNoFileNoMessage();
};
