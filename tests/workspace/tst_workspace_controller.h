/*
 * Declares the test object whose private slots Qt Test finds through the meta-object and runs in
 * the order declared here. A slot ending in _data is not a test of its own: it fills the table for
 * the slot of the same name without that ending, which then runs once per row, so such a pair has
 * to be renamed together.
 */
#pragma once

#include <QObject>

class WorkspaceControllerTest : public QObject {
    Q_OBJECT
private slots:
    void intakeKeepsOrderAndSizes();
    void intakeRefusals_data();
    void intakeRefusals();
    void intakeChecksEveryImage_data();
    void intakeChecksEveryImage();
    void dialogFailureSaysProcessingFailed();
    void handOver_data();
    void handOver();
    void handOverClosesOpenDialogFirst();
    void pendingBeforeStartOpensOnStart();
    void closeKeepsEntryAndClearsActiveDocument();
    void generation_data();
    void generation();
    void cleanupForgetsUndeletableFile();
    void cleanupBesideNewIntakeKeepsNewFiles();
    void warningBody_data();
    void warningBody();
    void allPagesFailingStillSaveAndShowResults();
    void libraryTitleAndSource_data();
    void libraryTitleAndSource();
    void parallelScanKeepsPageOrder();
    void viewChooser_data();
    void viewChooser();
    void failedPageFeedsEmptyInputs();
    void clearPage_data();
    void clearPage();
    void retryDuringAModelStartIsIgnored();
    void signingOutClosesEveryRouteAboveTheShell();
};
