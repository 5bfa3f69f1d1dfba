/*
 * Declares the Qt Test slots that run the chat on working redaction and model services instead of
 * fakes.
 */
#pragma once

#include <QObject>

class ChatRealPartsTest : public QObject {
    Q_OBJECT
private slots:
    void redactAllButtonOnTheRealEngine();
    void revealAllTakesBackEveryBar();
    void typedRepliesClaimOnlyWhatHappened();
    void busyEngineRefusesASecondSheet();
    void modelServiceGuardsTheAnswer();
    void modelServiceTimeOutEndsInference();
    void realModelProcessAnswers();
};
