/*
 * Declares the Qt Test slots for showing and painting pages.
 */
#pragma once

#include <QObject>

class PageDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void windowAnswersWhilePagesRender();
    void eachPageReadForDisplayOnce();
    void pageTextShrinksSmoothly();
};
