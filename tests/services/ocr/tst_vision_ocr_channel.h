/*
 * Declares the Qt Test slots for the OCR channel: replies read, replies refused and host errors
 * passed on.
 */
#pragma once

#include <QObject>

class VisionOcrChannelTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheReply_data();
    void readsTheReply();
    void rejectsAReplyOfTheWrongShape_data();
    void rejectsAReplyOfTheWrongShape();
    void sendsThePathAndLogsCounts();
    void nullReplyRaisesOcrException();
    void hostErrorsReachTheCallerWithCodeAndMessage();
};
