/*
 * Examines finished PDFs from outside for the export tests: by running command-line tools and
 * parsing their output, by searching the raw bytes, and by rendering pages with Poppler.
 */
#include "pdf_tools.h"

#include <QProcess>
#include <QRegularExpression>

#include <poppler-qt6.h>

namespace quendral::test {

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Allows two minutes. A program that could not be started also makes waitForFinished() return
    // false.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QByteArray out = process.readAllStandardOutput();
    // Null is reserved for failure, so a successful run that printed nothing must give an empty
    // array that is not null.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

QList<ListedImage> listImages(const QString &pdf)
{
    QList<ListedImage> images;
    const QList<QByteArray> lines = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split('\n');
    // The first two lines are the column titles and a ruler. Column 1, the image number, is left
    // out of the result.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = QString::fromUtf8(lines[i]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 9)
            continue;
        images.append({f[0].toInt(), f[2], f[3].toInt(), f[4].toInt(), f[5], f[6].toInt(), f[7].toInt(), f[8]});
    }
    return images;
}

QList<QPair<QString, QString>> infoEntries(const QByteArray &bytes)
{
    const QString text = QString::fromLatin1(bytes);
    const QRegularExpressionMatch ref = QRegularExpression(QStringLiteral("/Info (\\d+) 0 R")).match(text);
    if (!ref.hasMatch())
        return {};
    // The anchor at a line start keeps a search for object 5 from matching "15 0 obj".
    const QRegularExpression objectPattern(QStringLiteral("(?:^|\\n)%1 0 obj(.*?)endobj").arg(ref.captured(1)),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QString object = objectPattern.match(text).captured(1);
    QList<QPair<QString, QString>> entries;
    // Every key in the dictionary, whatever its value, so an extra entry cannot hide.
    const QRegularExpression entry(QStringLiteral("/(\\w+)\\s*(\\([^)]*\\)|\\S+)"));
    for (auto it = entry.globalMatch(object); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        if (value.startsWith(QLatin1Char('(')))
            value = value.mid(1, value.size() - 2);
        entries.append({m.captured(1), value});
    }
    return entries;
}

QImage renderWithPoppler(const QString &pdf, int page, double dpi)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(pdf);
    // Callers count pages from 1, Poppler from 0.
    if (!document || page < 1 || page > document->numPages())
        return {};
    const std::unique_ptr<Poppler::Page> p = document->page(page - 1);
    return p->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32);
}

} // namespace quendral::test
