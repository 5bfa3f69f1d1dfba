/*
 * Declares the table-driven matching test and the invalid pattern test.
 */
#pragma once

#include <QObject>

class EcmaRegexTest : public QObject {
    Q_OBJECT
private slots:
    void matchesAsEcmaScriptDoes_data();
    void matchesAsEcmaScriptDoes();
    void invalidPatternIsReported();
};
