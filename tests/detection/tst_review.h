#pragma once

#include <QObject>

// The review: pages composed as export writes them, read again by OCR, and the reply.
class ReviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void findsWhatTheBlackOutsLeaveVisible_data();
    void findsWhatTheBlackOutsLeaveVisible();
    void ocrFailureEndsTheReviewAndLeavesNoFile();
    void saysWhichPageItReadsAgain();
    void unreadablePageImageFails();
    void composesTheSamePixelsAsExport();
    void revealThenCheckATwoWordNameThroughTheRealEngine();
    void realTesseractFindsTheUncoveredPage();
};
