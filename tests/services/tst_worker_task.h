/*
 * Declares the test comparing worker and UI thread priorities.
 */
#pragma once

#include <QObject>

class WorkerTaskTest : public QObject {
    Q_OBJECT
private slots:
    void workersGiveWayToTheUiThread();
};
