/*
 * Declares a Qt Test class whose private slots the test runner finds through the meta-object:
 * initTestCase first, then the tests in order of declaration, cleanupTestCase last. A slot ending
 * in _data fills a table, and the slot of the same name without that ending then runs once for
 * each row. The temporary folder and the two messenger pointers are members, so the slots can
 * share them for the whole run.
 */
#pragma once

#include "host/linux/tesseract_ocr_channel.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class TesseractOcrTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void checksArguments_data();
    void checksArguments();
    void otherMethodsAreNotImplemented();
    void recognisesARenderedPage_data();
    void recognisesARenderedPage();
    void readsTurnedPages_data();
    void readsTurnedPages();
    void readsTextHardToSee_data();
    void readsTextHardToSee();
    void guessesTheOrientationOnlyWhenUprightReadsPoorly_data();
    void guessesTheOrientationOnlyWhenUprightReadsPoorly();
    void blankPageHasNoKnownOrientation();
    void decodesJpegPagesIntoTheRecognisersPixels_data();
    void decodesJpegPagesIntoTheRecognisersPixels();
    void noLanguageDataGivesEngineUnavailable();
    void unreadableFilesGiveOcrError_data();
    void unreadableFilesGiveOcrError();
    void answersCallsInFlightEachWithItsOwnWords_data();
    void answersCallsInFlightEachWithItsOwnWords();
    void ocrServiceMergesStampWordsEndToEnd_data();
    void ocrServiceMergesStampWordsEndToEnd();
    void appClientReachesTesseractOverTheHostMessenger();
    void uncompressedWordImagesReadTheSameWords();
    void workersKeepTheCallersPriority();
    void languageNamesFollowTesseract_data();
    void languageNamesFollowTesseract();

private:
    /* Members are destroyed in reverse order, so both messenger pointers are released before this
       folder is removed. */
    QTemporaryDir m_dir;
    std::shared_ptr<quendral::BinaryMessenger> m_host;
    std::shared_ptr<quendral::BinaryMessenger> m_app;
};
