/*
 * Declares the white space, trimming and splitting tests; each _data slot supplies rows to its
 * namesake.
 */
#pragma once

#include <QObject>

class EcmaTextTest : public QObject {
    Q_OBJECT
private slots:
    void whiteSpaceIsTheRegexFactorysClass();
    void trimsAsEcmaScriptDoes_data();
    void trimsAsEcmaScriptDoes();
    void splitsAsEcmaScriptDoes_data();
    void splitsAsEcmaScriptDoes();
};
