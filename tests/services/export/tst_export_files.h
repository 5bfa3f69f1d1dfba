#pragma once

#include <QObject>

// The export's own file writes (the CSV log, the copies a person saves) on a full disk.
class ExportFilesTest : public QObject {
    Q_OBJECT
private slots:
    void aFullDiskIsNeverReportedWritten_data();
    void aFullDiskIsNeverReportedWritten();
};
