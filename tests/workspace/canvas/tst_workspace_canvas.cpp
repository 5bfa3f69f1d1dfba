/*
 * Runs the three canvas test classes in one process, under a single shared QApplication.
 */
#include "test_main.h"
#include "tst_canvas_state.h"
#include "tst_canvas_widget.h"
#include "tst_what_shows_is_exported.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return runTests<CanvasStateTest, WhatShowsIsExportedTest, CanvasWidgetTest>(argc, argv);
}
