/*
 * Declares the Qt Test class for the image PDF writer, whose private slots Qt runs as tests, with
 * initTestCase() once before them.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class ImagePdfWriterTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void passesAJpegThroughByteForByte();
    void decodesAJpegWithAnExifOrientation();
    void embedsPixelsLosslesslyInGreyOrColour_data();
    void embedsPixelsLosslesslyInGreyOrColour();
    void writesOneCleanRevisionWithTheInfoInTheOrderSet();
    void writesPagesInOrderWhileMakingThemInParallel();
    void failsAtTheFirstFailingPageAndLeavesNoFile();
    void refusesBrokenImageFiles_data();
    void refusesBrokenImageFiles();
    void acceptsEveryWholeJpeg_data();
    void acceptsEveryWholeJpeg();

private:
    QString save(const QByteArray &pdf, const QString &name);
    QString writeFile(const QString &name, const QByteArray &bytes);
    /* Shared by all tests and removed with the object, so a file written under a used name
       replaces the earlier one. */
    QTemporaryDir m_dir;
};
