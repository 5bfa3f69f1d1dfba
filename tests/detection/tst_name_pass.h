/*
 * Declares the Qt Test slots for a detection pass over names. Qt Test finds them through the
 * meta-object, so they must stay private slots under Q_OBJECT. It runs initTestCase once before
 * the rest, then the others in declared order, calling each _data slot first to supply rows for
 * its namesake.
 */
#pragma once

#include <QObject>

class NamePassTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void officerPrescan_data();
    void officerPrescan();
    void lineCandidates_data();
    void lineCandidates();
    void modelNamesFiltered();
    void progressTexts_data();
    void progressTexts();
    void modelTimeouts_data();
    void modelTimeouts();
    void modelFailureLeavesThePatterns();
    void noCandidates();
    void ordinaryLinesBlackOutNothing_data();
    void ordinaryLinesBlackOutNothing();
    void namesAmongFormWords_data();
    void namesAmongFormWords();
    void modelNamesWeighedOnThePage_data();
    void modelNamesWeighedOnThePage();
    void shortInputs();
    void resetWhileTheModelAnswers();
    void incidentReport_data();
    void incidentReport();
    void incidentReportInSlices_data();
    void incidentReportInSlices();
    void incidentReportReadByTesseract();
    void formReadByTesseract();
    void commandsReachThePass();
    void summaryCountsPeople();
    void logsCarryNoNames();
};
