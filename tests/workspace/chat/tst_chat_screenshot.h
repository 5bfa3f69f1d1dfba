/*
 * Declares one Qt Test slot that pictures the chat sheet.
 */
#pragma once

#include <QObject>

class ChatScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void sheetOverResults();
};
