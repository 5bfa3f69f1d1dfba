/*
 * Declares a Qt Test class whose private slots run as separate tests, with init() before and
 * cleanup() after each test and each data row; a slot ending in _data supplies the rows for its
 * namesake.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class LpPrinterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void fileNameArrivesAsOneArgument_data();
    void fileNameArrivesAsOneArgument();
    void exitDecidesTheOutcome_data();
    void exitDecidesTheOutcome();
    void noLpIsUnavailable();
    void lpThatCannotStartIsUnavailable();
    void hungLpEndsTheWaitAtTheLimitAndIsStillReaped();

private:
    // Puts an executable `lp` with this shell body first on PATH.
    void installLp(const QByteArray &body, const QByteArray &interpreter = "/bin/sh");
    QString makePdf(const QString &name);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path;
};
