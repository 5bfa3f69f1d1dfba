/*
 * Declares the compositor's test slots; Qt Test finds them as private slots and feeds a test from
 * the slot named after it plus "_data".
 */
#pragma once

#include <QObject>

class PageCompositorTest : public QObject {
    Q_OBJECT
private slots:
    void snapsAnAxisAlignedBoxOutwardExactly_data();
    void snapsAnAxisAlignedBoxOutwardExactly();
    void coversEveryPixelATurnedBoxTouches_data();
    void coversEveryPixelATurnedBoxTouches();
    void missingAnglesCountAsZero();
    void refusesABoxWithoutAPosition();
    void burnsOnlyActiveBlackOuts();
    void drawsThePageOnOpaqueWhite();
};
