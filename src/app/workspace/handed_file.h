#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quendral {

class PdfDocument;

// OCR drops glyphs under about 8 pixels of x-height as noise, so one line of readable type
// with its ascenders and descenders needs some 20 to 30 pixels; an image narrower or shorter
// than this cannot hold one. Its bytes say nothing of that: a 300 dpi bilevel page compresses
// to a few kilobytes.
constexpr int kMinImageSide = 32;

// What a refused file's snack bar says: the reason alone when it names the file, else the
// file and then the reason.
QString refusalText(const QString &name, const QString &reason);
QString pixelSizeText(const QSize &size);

// Why a file handed over by "Open with", the command line or a second start cannot be opened,
// in the words the import uses; none when it may be. From its name and first bytes alone.
std::optional<QString> handedPathRefusal(const QString &path);

// A handed-over file opened far enough to know that it becomes pages: a PDF parsed, with its
// page count; an image decoded and large enough to read. The open document is not touched.
struct HandedFile {
    QString refusal;                  // empty when the file opens
    std::shared_ptr<PdfDocument> pdf; // a PDF's open document, for the caller to render or close
    QByteArray imageBytes;            // an image's bytes
};

QCoro::Task<HandedFile> openHandedFile(std::function<QCoro::Task<std::shared_ptr<PdfDocument>>(QString)> openPdf,
                                       QString path);

} // namespace quendral
