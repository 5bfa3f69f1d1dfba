/*
 * Declares a test class in which each test slot has a _data partner that supplies its rows, the
 * two matched by name.
 */
#pragma once

#include <QObject>

class ExportTextsTest : public QObject {
    Q_OBJECT
private slots:
    void incompleteDetection_data();
    void incompleteDetection();
    void unscannedPages_data();
    void unscannedPages();
    void pageDoubts_data();
    void pageDoubts();
    void removedRedactions_data();
    void removedRedactions();
    void exportTimestamp_data();
    void exportTimestamp();
    void redactionLogPath_data();
    void redactionLogPath();
};
