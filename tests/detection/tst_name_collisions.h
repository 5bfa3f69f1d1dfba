/*
 * Declares the tests for officer and civilian name collisions; each _data slot supplies the rows
 * of its namesake.
 */
#pragma once

#include <QObject>

class NameCollisionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void detection_data();
    void detection();
    void warningText();
    void rosterProtection_data();
    void rosterProtection();
    void officerContext_data();
    void officerContext();
    void resolution();
    void resolutionWithoutData();
};
