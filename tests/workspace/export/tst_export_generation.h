/*
 * Declares the tests for opening another document during an export and for the installed hooks.
 */
#pragma once

#include <QObject>

class ExportGenerationTest : public QObject {
    Q_OBJECT
private slots:
    void handOverStopsTheExport_data();
    void handOverStopsTheExport();
    void installedHooksRunTheFlow();
};
