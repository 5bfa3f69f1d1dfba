#pragma once

#include <QObject>

// Pages that lie sideways or upside down in their file are read, and every value found on them
// is blacked out whole in the export.
class ExportTurnedPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void valuesOnTurnedPagesBlackedOut_data();
    void valuesOnTurnedPagesBlackedOut();
};
