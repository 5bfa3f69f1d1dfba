/*
 * Declares the slots that Qt Test finds through the meta-object and runs one after another; a slot
 * whose name ends in _data supplies the rows for the test of the same name without that ending.
 */
#pragma once

#include <QObject>

class WordMatchingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    /* Runs before each test function and again before each data row, while initTestCase() runs
       once ahead of them all. */
    void init();
    void patternsAreValid();
    void cleanOcrWord_data();
    void cleanOcrWord();
    void textMode_data();
    void textMode();
    void textModeFullLineCoversEachLineOnce();
    void patternMode_data();
    void patternMode();
    void addressSplitByTheOcr_data();
    void addressSplitByTheOcr();
    void stitchRecordsTheContinuationLine();
    void fullLineWidensOnlyDirectLineHits();
    void maskedSsnSecondPass();
    void brokenOcrIndexesAreIgnored();
    void unmountedPageTwiceCountsZero();
    void twoHitsInOneWordCoverItOnce();
    void mountedPageRepeatedIsRecordedAgain();
    void digitWindowCoversAgainAfterClearPage();
    void digitWindowTakesInWordsOfEarlierPasses_data();
    void digitWindowTakesInWordsOfEarlierPasses();
    void digitWindowGluesWholeValuesOnly_data();
    void digitWindowGluesWholeValuesOnly();
    void garbledAddressCoveredWhole_data();
    void garbledAddressCoveredWhole();
    void longLineIsMatched();
    void countInRawTexts_data();
    void countInRawTexts();
};
