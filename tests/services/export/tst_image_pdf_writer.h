#pragma once

#include <QObject>
#include <QTemporaryDir>

class ImagePdfWriterTest : public QObject {
    Q_OBJECT
private slots:
    void passesAJpegThroughByteForByte();
    void decodesAJpegWithAnExifOrientation();
    void embedsAPngThroughLibharu();
    void keepsTheInfoEntriesInTheOrderSet();
    void refusesBytesThatAreNoImage();

private:
    QString save(const QByteArray &pdf, const QString &name);
    QTemporaryDir m_dir;
};
