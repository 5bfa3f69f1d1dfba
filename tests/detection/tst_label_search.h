/*
 * Declares the label search tests; initTestCase runs once before them, and each _data slot
 * supplies the rows of its namesake.
 */
#pragma once

#include <QObject>

class LabelSearchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void labelValues_data();
    void labelValues();
    void addressCollection_data();
    void addressCollection();
    void valueLinesBesideBeatBelow();
    void valueLinesChainAndTies();
    void lineDirectlyBelow_data();
    void lineDirectlyBelow();
    void everyPageIsSearchedWhateverTheIntentsPage();
    void mountedPageShowsWhatIsExported();
};
