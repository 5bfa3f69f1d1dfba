/*
 * Declares slots on cutting pages into bands and reading them in parts; each _data slot feeds its
 * namesake rows.
 */
#pragma once

#include <QObject>

class PagePartsTest : public QObject {
    Q_OBJECT
private slots:
    void bandsCutOnlyBetweenLines_data();
    void bandsCutOnlyBetweenLines();
    void readingInPartsGivesTheWholePagesWords_data();
    void readingInPartsGivesTheWholePagesWords();
    void channelReadsALonePageInParts();
    void workersWaitWhileTheWindowIsBusy();
};
