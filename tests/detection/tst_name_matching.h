/*
 * Declares the Qt Test slots for name matching. A slot ending in _data feeds the slot named before
 * the suffix, so rename the two together.
 */
#pragma once

#include <QObject>

class NameMatchingTest : public QObject {
    Q_OBJECT
private slots:
    void patternsAreValid();
    void nameWords_data();
    void nameWords();
    void singleEditDistance_data();
    void singleEditDistance();
    void matchesConfirmedName_data();
    void matchesConfirmedName();
    void ocrFuzzyContains_data();
    void ocrFuzzyContains();
    void ocrFuzzyExempt();
    void businessEntity_data();
    void businessEntity();
    void wordSets();
    void wordRule_data();
    void wordRule();
};
