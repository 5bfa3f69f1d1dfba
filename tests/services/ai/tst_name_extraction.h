/*
 * Declares a Qt Test class whose slots run in the order declared, with parsesReplies_data()
 * supplying the rows that parsesReplies() is run on.
 */
#pragma once

#include <QObject>

class NameExtractionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void patternsAreValid();
    void parsesReplies_data();
    void parsesReplies();
    void sendsTheExactMessageAndOptions();
    void timeOutFlagFollowsEachExtraction();
    void skipsWhileNotReady();
    void cutsALongPageAtLineBreaks();
    void cutsAnOverlongLineAtSpaces();
    void halvesAPieceTheRuntimeRejects();
    void timeOutOnASecondPieceKeepsTheFirstNames();
};
