/*
 * Declares the method channel tests, from plain answers to a receiver that is gone, as slots run
 * by Qt Test.
 */
#pragma once

#include <QObject>

class MethodChannelTest : public QObject {
    Q_OBJECT
private slots:
    void callAnsweredOnTheUiThread();
    void callAnsweredFromAWorkerThread();
    void errorReplyThrowsWithCodeAndMessage();
    void notImplementedIsToldApartFromErrors();
    void throwingHandlerBecomesErrorReply();
    void unansweredCallGetsAnErrorReply();
    void replyAfterReceiverIsGoneIsDropped();
};
