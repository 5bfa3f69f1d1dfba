/*
 * Declares a Qt Test class whose three tests each draw their rows from a matching _data slot.
 */
#pragma once

#include <QObject>

class WritingInkTest : public QObject {
    Q_OBJECT
private slots:
    void tellsWritingFromOtherInk_data();
    void tellsWritingFromOtherInk();
    void doubtsFollowTheWritingLeftUnread_data();
    void doubtsFollowTheWritingLeftUnread();
    void wordsReadAsWordsOrValues_data();
    void wordsReadAsWordsOrValues();
};
