/*
 * Decides in two stages whether a file handed to the application can become pages. A quick check
 * looks at the path, the kind of file and its first kilobyte; the full opening parses the PDF or
 * decodes the image. Both report a refusal as text for the user. The full opening does not run the
 * quick check itself, and it reads whatever lacks the pdf extension as an image.
 */
#include "workspace/handed_file.h"

#include "services/page_image_reader.h"
#include "services/pdf/pdf_document.h"
#include "workspace/workspace_controller.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace quendral {

namespace {

QString quotedFileName(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The match is exact, so the extension must come in lower case and without its dot.
bool isDocumentExtension(const QString &extension)
{
    static const QStringList accepted{QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg")};
    return accepted.contains(extension);
}

} // namespace

QString refusalText(const QString &name, const QString &reason)
{
    // The name must appear in quotes to count. For a.pdf, the reason "a.pdf" is locked stands
    // alone, while Access denied becomes "a.pdf" could not be opened. Access denied
    if (reason.contains(quotedFileName(name)))
        return reason;
    QString text = quotedFileName(name) + QStringLiteral(" could not be opened.");
    if (!reason.isEmpty())
        text += QLatin1Char(' ') + reason;
    return text;
}

QString pixelSizeText(const QSize &size)
{
    return QStringLiteral("%1 × %2 pixels").arg(size.width()).arg(size.height());
}

std::optional<QString> handedPathRefusal(const QString &path)
{
    // A path that yields no file name is quoted whole.
    const QString name = quotedFileName(fileNameOfPath(path).isEmpty() ? path : fileNameOfPath(path));
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("Cannot open %1: there is no such file.").arg(name);
    if (info.isDir())
        return QStringLiteral("Cannot open %1: it is a folder, not a file.").arg(name);
    // Pipes, sockets and devices end here, before the open below: opening a pipe could wait for a
    // writer.
    if (!info.isFile())
        return QStringLiteral("Cannot open %1: it is not a regular file.").arg(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot open %1: it cannot be read (%2).").arg(name, file.errorString());
    // Readers take the header anywhere in the first kilobyte.
    const bool holdsPdf = file.read(1024).contains("%PDF-");
    const QString extension = extensionOfPath(path);
    if (extension == QLatin1String("pdf") && !holdsPdf)
        return QStringLiteral("Cannot open %1: it is not a PDF file.").arg(name);
    // An image passes on its extension alone; whether it decodes is found out in openHandedFile.
    if (isDocumentExtension(extension))
        return std::nullopt;
    if (holdsPdf)
        return QStringLiteral("Cannot open %1: it holds a PDF, but its name does not end in .pdf. Rename it and open "
                              "it again.")
            .arg(name);
    return QStringLiteral("Cannot open %1: only PDF, PNG and JPEG files can be opened.").arg(name);
}

// The parameters are taken by value because the coroutine needs them across its wait, when a
// caller's references might be gone.
QCoro::Task<HandedFile> openHandedFile(std::function<QCoro::Task<std::shared_ptr<PdfDocument>>(QString)> openPdf,
                                       QString path)
{
    HandedFile handed;
    const QString name = fileNameOfPath(path);
    try {
        if (extensionOfPath(path) == QLatin1String("pdf")) {
            QCoro::Task<std::shared_ptr<PdfDocument>> opening = openPdf(path);
            handed.pdf = co_await std::move(opening);
            if (handed.pdf->pageCount() < 1) {
                // A document without pages is closed and dropped, so the caller gets the refusal
                // and nothing to close.
                handed.pdf->close();
                handed.pdf.reset();
                handed.refusal = quotedFileName(name) + QStringLiteral(" has no pages.");
            }
            co_return handed;
        }
        QFile file(path);
        // Caught below, so a failed open is worded like a failed parse.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        handed.imageBytes = file.readAll();
        const PageImageRead read = readPageImageData(handed.imageBytes);
        if (!read.ok())
            handed.refusal = refusalText(name, read.error);
        else if (read.image.width() < kMinImageSide || read.image.height() < kMinImageSide)
            handed.refusal = QStringLiteral("Image resolution is too low for text detection (%1).")
                                 .arg(pixelSizeText(read.image.size()));
    } catch (const std::exception &error) {
        handed.refusal = refusalText(name, QString::fromStdString(error.what()));
    }
    // Either side alone can refuse an image: 31 × 2000 is too small, 32 × 32 passes. A refused
    // image's bytes are not handed on.
    if (!handed.refusal.isEmpty())
        handed.imageBytes.clear();
    co_return handed;
}

} // namespace quendral
