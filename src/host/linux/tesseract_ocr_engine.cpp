#include "tesseract_ocr_engine.h"

#include "channel/page_image_limits.h"

#include <QImageReader>
#include <QLocale>
#include <QPainter>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quendral {

namespace {

// Page images are rendered at 300 dpi; the resolution stored in the files is not to be trusted
// (Qt writes 100 dpi into PNGs by default).
constexpr int sourceResolution = 300;

QString takeText(char *text)
{
    const QString result = QString::fromUtf8(text);
    delete[] text;
    return result;
}

} // namespace

TesseractOcrEngine::TesseractOcrEngine() = default;

TesseractOcrEngine::~TesseractOcrEngine()
{
    if (m_api)
        m_api->End();
}

bool TesseractOcrEngine::init(const QStringList &languages)
{
    QStringList candidates = languages;
    if (!candidates.contains(QStringLiteral("eng")))
        candidates << QStringLiteral("eng");
    for (const QString &candidate : std::as_const(candidates)) {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        // Debian's language data carries only the LSTM model.
        if (api->Init(nullptr, candidate.toUtf8().constData(), tesseract::OEM_LSTM_ONLY) != 0) {
            api->End();
            continue;
        }
        api->SetPageSegMode(tesseract::PSM_AUTO);
        m_api = std::move(api);
        m_language = candidate;
        return true;
    }
    return false;
}

QList<RecognisedLine> TesseractOcrEngine::recognise(const QImage &image)
{
    return fitToInk(recogniseLayout(image));
}

TesseractOcrEngine::Layout TesseractOcrEngine::recogniseLayout(const QImage &image)
{
    if (!m_api)
        throw std::runtime_error("The OCR engine is not initialised.");
    const QImage pixels = flattenForOcr(image);
    if (pixels.isNull() || pixels.width() <= 0 || pixels.height() <= 0)
        throw std::runtime_error("The image has no pixels.");

    struct ClearAfter {
        tesseract::TessBaseAPI *api;
        ~ClearAfter() { api->Clear(); }
    } clearAfter{m_api.get()};

    const int bytesPerPixel = pixels.format() == QImage::Format_Grayscale8 ? 1 : 3;
    m_api->SetImage(pixels.constBits(), pixels.width(), pixels.height(), bytesPerPixel, int(pixels.bytesPerLine()));
    m_api->SetSourceResolution(sourceResolution);
    if (m_api->Recognize(nullptr) != 0)
        throw std::runtime_error("Tesseract could not recognise the image.");

    Layout layout;
    layout.pixels = pixels;
    QList<RecognisedLine> &lines = layout.lines;
    const std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (!it)
        return layout;
    bool lineStarts = true;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            lineStarts = true;
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        if (lineStarts) {
            lines.append(RecognisedLine{});
            layout.words.append(QList<InkWord>{});
            lineStarts = false;
        }
        const QString text = takeText(it->GetUTF8Text(tesseract::RIL_WORD)).trimmed();
        int left = 0, top = 0, right = 0, bottom = 0;
        if (text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        RecognisedLine &line = lines.last();
        if (!line.text.isEmpty())
            line.text += QLatin1Char(' ');
        line.text += text;
        line.words.append(RecognisedWord{text, float(left), float(top), float(right - left), float(bottom - top)});
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        const QLineF baseline = it->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2) ? QLineF(x1, y1, x2, y2) : QLineF();
        layout.words.last().append(InkWord{QRect(left, top, right - left, bottom - top), baseline});
    } while (it->Next(tesseract::RIL_WORD));
    return layout;
}

QList<RecognisedLine> TesseractOcrEngine::fitToInk(const Layout &layout)
{
    QList<RecognisedLine> lines = layout.lines;
    if (lines.isEmpty())
        return lines;
    std::vector<float> heights;
    for (const RecognisedLine &line : std::as_const(lines))
        for (const RecognisedWord &word : line.words)
            heights.push_back(word.height);
    float textHeight = 0;
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2), heights.end());
        textHeight = heights[heights.size() / 2];
    }
    const InkBoxFitter fitter(layout.pixels, int(textHeight));
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const QList<QRect> boxes = fitter.fitLine(layout.words.value(l));
        QList<RecognisedWord> &words = lines[l].words;
        for (qsizetype w = 0; w < words.size() && w < boxes.size(); ++w) {
            words[w].x = float(boxes[w].x());
            words[w].y = float(boxes[w].y());
            words[w].width = float(boxes[w].width());
            words[w].height = float(boxes[w].height());
        }
    }
    return lines;
}

QStringList TesseractOcrEngine::profileLanguages()
{
    QStringList languages;
    for (const QString &name : QLocale::system().uiLanguages()) {
        const QString language = tesseractLanguage(name);
        if (!language.isEmpty() && !languages.contains(language))
            languages << language;
    }
    return languages;
}

QString TesseractOcrEngine::tesseractLanguage(const QString &localeName)
{
    const QLocale locale(localeName);
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return {};
    switch (locale.language()) {
    case QLocale::Chinese:
        return locale.script() == QLocale::TraditionalHanScript ? QStringLiteral("chi_tra") : QStringLiteral("chi_sim");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        return QStringLiteral("nor");
    default:
        // Tesseract names most of its data after ISO 639-2/T.
        return QLocale::languageToCode(locale.language(), QLocale::ISO639Part2T);
    }
}

QImage TesseractOcrEngine::readImage(const QString &path)
{
    static std::once_flag raised;
    std::call_once(raised, [] {
        if (QImageReader::allocationLimit() < pageImageAllocationLimitMb)
            QImageReader::setAllocationLimit(pageImageAllocationLimitMb);
    });
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        const QString message = reader.errorString();
        throw std::runtime_error(message.isEmpty() ? std::string() : message.toStdString());
    }
    return image;
}

QImage TesseractOcrEngine::flattenForOcr(const QImage &image)
{
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        return flat;
    }
    const bool grey = image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Grayscale16
                      || (image.colorCount() > 0 && image.isGrayscale());
    return image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

} // namespace quendral
