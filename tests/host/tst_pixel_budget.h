/*
 * Declares the tests of the pixel budget and the control group limit.
 */
#pragma once

#include <QObject>

class PixelBudgetTest : public QObject {
    Q_OBJECT
private slots:
    void letsInWhatFits();
    void aWaitingPageGoesOnWhenAnotherEnds();
    void controlGroupLimit_data();
    void controlGroupLimit();
};
