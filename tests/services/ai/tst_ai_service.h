/*
 * Declares the AiService tests as private slots, which Qt Test finds and runs in this order. A
 * slot ending in _data fills the table for the test of the same name, which then runs once for
 * each row.
 */
#pragma once

#include <QObject>

class AiServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startReachesReadyAndReportsProgress();
    void failedStartsEndInErrorWithTheirText_data();
    void failedStartsEndInErrorWithTheirText();
    void loadTimeOutStopsTheRuntimeAndKeepsTheFile();
    void arm64SkipsEveryStartWithoutFetching();
    void secondCallerJoinsTheStartWithoutItsCallback();
    void errorStaysUntilResetForRetry();
    void startLogKeepsItsLastFiftyLines();
    void modelCacheAndCopyOver_data();
    void modelCacheAndCopyOver();
    void guardInferenceSwitchesModelUseOffOnFailure_data();
    void guardInferenceSwitchesModelUseOffOnFailure();
    void guardInferenceRefusesWhileNotReady();
    void routerThenNamesRebuildsTheModel();
    void globalServiceIsOneInstanceOwnedByTheApplication();
};
