#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace quendral::test {

// Runs a poppler-utils program; returns its standard output, or a null array when it could
// not run or failed.
QByteArray runTool(const QString &program, const QStringList &arguments);

// One row of `pdfimages -list`.
struct ListedImage {
    int page = 0;
    QString type;  // "image", "smask", …
    int width = 0;
    int height = 0;
    QString color; // "rgb", "gray", …
    int components = 0;
    int bitsPerComponent = 0;
    QString encoding; // "image" (Flate or raw), "jpeg", …
};
QList<ListedImage> listImages(const QString &pdf);

// The entries of the document information dictionary, in file order, read from the bytes.
QList<QPair<QString, QString>> infoEntries(const QByteArray &pdfBytes);

// Page 1-based of a PDF rendered by Poppler at the given resolution.
QImage renderWithPoppler(const QString &pdf, int page, double dpi);

} // namespace quendral::test
