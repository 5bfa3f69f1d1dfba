/*
 * Declares a Qt Test class in which each _data slot supplies the rows for the test slot of the
 * same name.
 */
#pragma once

#include <QObject>

class IntentParserTest : public QObject {
    Q_OBJECT
private slots:
    void grammarPatternsAreValid();
    void textForm_data();
    void textForm();
    void parses_data();
    void parses();
    void anyTextParses_data();
    void anyTextParses();
};
