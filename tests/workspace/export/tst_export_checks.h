/*
 * Declares a Qt Test class: the runner calls each private slot in turn. A slot ending in _data
 * fills a table for the slot of the same name without that ending, which then runs once for each
 * row of the table.
 */
#pragma once

#include <QObject>

class ExportChecksTest : public QObject {
    Q_OBJECT
private slots:
    void busyEngineShowsOnlyTheSnackBar();
    void unfinishedPagesEndTheExport();
    void ocrFailuresWarnFirstThenAsk();
    void warningClosedWithoutAnswerEndsTheExport();
    void negativeAnswerAtEachStepWritesNothing_data();
    void negativeAnswerAtEachStepWritesNothing();
    void pagesOcrReadNothingOfAreNamed_data();
    void pagesOcrReadNothingOfAreNamed();
    void pageOfUnknownOrientationIsNamed();
    void pageIsMeasuredInThePixelsTheRecogniserDecoded();
    void completenessDialogListsEveryWarning();
    void clearedPageOnlyOnItsOwnLine();
    void everyBarTakenAwayIsCounted();
    void removalBesideLaterFindsIsListed();
    void safetyDecision_data();
    void safetyDecision();
    void singlePageNeedsNoSheet();
    void chosenPagesAreExported();
};
