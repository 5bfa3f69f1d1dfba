#pragma once

#include <QObject>
#include <QTemporaryDir>

// The router against the real model process on a tiny generated model.
class RealRouterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void routesOnTheFittedContextAndLeavesModelUseOn();

private:
    QTemporaryDir m_dir;
    QString m_model;
};
