/*
 * Declares the Qt Test slots for OcrService; page images go into m_dir, removed with the test
 * object.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class OcrServiceTest : public QObject {
    Q_OBJECT
private slots:
    void mergesStampElementsAfterThePage();
    void stampLinesWithoutWordsLeaveThePageAlone();
    void appendsStampWordsOfThePage();
    void failingChannelSkipsTheStampPass();

private:
    QTemporaryDir m_dir;
};
