#pragma once

#include <QObject>

// A ruled table of e-mail addresses scanned a little crooked: every address found is blacked out
// to the last pixel of its ink, the tall glyphs that rise to the rule above included.
class ExportTurnedTableTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void addressesBlackedOutWhole_data();
    void addressesBlackedOutWhole();
};
