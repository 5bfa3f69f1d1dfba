#pragma once

#include <QObject>
#include <QTemporaryDir>

// What the scan makes of pages read by the real recogniser: which turn it keeps, how large it
// reads small type, and which pages it names as holding writing OCR did not read.
class PageReadingRealTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheTurnThatReadBest_data();
    void keepsTheTurnThatReadBest();
    void weakUprightPageIsReadUpright();
    void writingOcrMissedIsFound_data();
    void writingOcrMissedIsFound();
    void letterHeightIsToldFromTheInk_data();
    void letterHeightIsToldFromTheInk();
    void smallTypeIsReadEnlarged_data();
    void smallTypeIsReadEnlarged();
    void unreadLinesAreFoundWhereNoWordReads_data();
    void unreadLinesAreFoundWhereNoWordReads();

private:
    QTemporaryDir m_dir;
};
