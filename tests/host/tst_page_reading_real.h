#pragma once

#include <QObject>
#include <QTemporaryDir>

// What the scan makes of pages read by the real recogniser: which turn it keeps, and which
// pages it names as holding writing OCR did not read.
class PageReadingRealTest : public QObject {
    Q_OBJECT
private slots:
    void keepsTheTurnThatReadBest_data();
    void keepsTheTurnThatReadBest();
    void weakUprightPageIsReadUpright();
    void writingOcrMissedIsFound_data();
    void writingOcrMissedIsFound();

private:
    QTemporaryDir m_dir;
};
