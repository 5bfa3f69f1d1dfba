/*
 * Declares the timeout tests, which Qt Test runs as private slots.
 */
#pragma once

#include <QObject>

class TimeoutTest : public QObject {
    Q_OBJECT
private slots:
    void returnsAtTheLimitWhileTheWorkGoesOn();
    void returnsTheResultWhenInTime();
    void rethrowsTheWorksFailure();
    void voidWorkReportsWhetherItFinished();
};
