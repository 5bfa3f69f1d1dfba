/*
 * Declares the Qt Test cases for the chat sheet: the private slots run one after another, with
 * dotColours_data supplying the rows on which dotColours is repeated.
 */
#pragma once

#include <QObject>

class ChatSheetTest : public QObject {
    Q_OBJECT
private slots:
    void showsHeaderSuggestionsAndEmptyState();
    void sendingMakesTheSuggestionsInert();
    void loadingRowShowsDotsAndProgress();
    void userBubblesTakeTheWidthTheirWordsNeed();
    void bubblesArePlainText();
    void closesByItsIconOrEscape();
    void closingMidRunLeavesTheRunAlone();
    void followsNewMessages();
    void dotColours_data();
    void dotColours();
    void workspaceOpensAFreshSheet();
    void handOverClosesTheSheet();
};
