#pragma once

#include <QObject>

// Real canvases wired to a real engine: after every step, on every page with a canvas, the set
// painted black equals the set export burns in.
class WhatShowsIsExportedTest : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
};
