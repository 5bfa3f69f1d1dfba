#pragma once

#include <QObject>
#include <QTemporaryDir>

// The pages the export names as not fully read, on real rendering and real recognition: none of
// a text PDF's pages whose words were all read, each doubted page for its own cause, and small
// type read whole.
class ExportDoubtsRealTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textPdfReadWholeIsNotDoubted();
    void tightPrintTheLayerHoldsIsRead();
    void finePrintIsReadOrDoubted();
    void eachPageIsDoubtedForItsOwnCause_data();
    void eachPageIsDoubtedForItsOwnCause();
    void smallScreenshotIsRedactedWhole();

private:
    QTemporaryDir m_dir;
};
