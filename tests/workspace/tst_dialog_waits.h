/*
 * Declares the Qt Test slots that check waits on dialogs.
 */
#pragma once

#include <QObject>

class DialogWaitTest : public QObject {
    Q_OBJECT
private slots:
    void selfDeletingDialogResumesItsWait_data();
    void selfDeletingDialogResumesItsWait();
    void prompterAnswersFromClicks();
};
