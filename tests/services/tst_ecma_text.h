/*
 * Declares the white space comparison and the trim and split tests.
 */
#pragma once

#include <QObject>

class EcmaTextTest : public QObject {
    Q_OBJECT
private slots:
    void whiteSpaceIsTheRegexFactorysClass();
    void trimAndSplit_data();
    void trimAndSplit();
};
