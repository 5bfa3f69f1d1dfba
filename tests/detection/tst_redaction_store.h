/*
 * Declares the Qt Test suite for the redaction store; slots ending in _data supply their
 * namesakes' rows.
 */
#pragma once

#include <QObject>

class RedactionStoreTest : public QObject {
    Q_OBJECT
private slots:
    void stateRules_data();
    void stateRules();
    void anglesAndBadRectangles();
    void canvasesHearOnlyTheirPage();
    void historyIsOneLine_data();
    void historyIsOneLine();
    void noTravelWhileACommandRuns();
};
