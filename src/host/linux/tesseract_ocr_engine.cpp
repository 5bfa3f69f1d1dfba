#include "tesseract_ocr_engine.h"

#include "channel/page_image_limits.h"
#include "jpeg_page_reader.h"
#include "letter_height.h"
#include "page_bands.h"

#include <QImageReader>
#include <QLocale>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <future>
#include <functional>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quendral {

namespace {

// Page images are rendered at 300 dpi; the resolution stored in the files is not to be trusted
// (Qt writes 100 dpi into PNGs by default).
constexpr int sourceResolution = 300;
// The orientation guess halves a page only when the half stays at least this wide (4 inches at
// 300 dpi); less leaves too few pixels a letter to tell a turn from.
constexpr int osdMinimumWidth = 1200;
// What reads well (see readsWell): letters and digits weighed by confidence, the share of them in
// words whose confidence reaches `confidentWord`.
constexpr double minimumReadCharacters = 12;
constexpr double minimumConfidentShare = 0.6;
constexpr double confidentWord = 0.75;
// Of the letters and digits read, the share in blocks Tesseract found turned or written top to
// bottom beyond which a page read as it stands does not lie upright.
constexpr double maximumSidewaysShare = 0.5;
// When no turn reads well, the one that reads this many times more than any other is the page's.
constexpr double decisiveMargin = 2;

QString takeText(char *text)
{
    const QString result = QString::fromUtf8(text);
    delete[] text;
    return result;
}

} // namespace

std::atomic<bool> TesseractOcrEngine::enlargeSmallText{true};
std::atomic<bool> TesseractOcrEngine::rereadUnreadInk{true};

TesseractOcrEngine::TesseractOcrEngine() = default;

TesseractOcrEngine::~TesseractOcrEngine()
{
    if (m_api)
        m_api->End();
    if (m_osd)
        m_osd->End();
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

TesseractOcrEngine::Reading TesseractOcrEngine::read(const QImage &image, PartRunner *parts)
{
    struct Clear {
        PartRunner *&runner;
        ~Clear() { runner = nullptr; }
    } clear{m_parts = parts};
    Layout layout = recogniseLayout(image);
    if (rereadUnreadInk.load())
        readUnreadInk(layout);
    const double enlargement =
        layout.imageSize.isEmpty() ? 1 : double(layout.frame.imageSize().width()) / layout.imageSize.width();
    return Reading{fitToInk(layout), (360 - layout.frame.degrees()) % 360, layout.orientationKnown,
                   layout.orientationGuessed, enlargement};
}

TesseractOcrEngine::Layout TesseractOcrEngine::recogniseLayout(const QImage &image)
{
    if (!m_api)
        throw std::runtime_error("The OCR engine is not initialised.");
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw std::runtime_error("The image has no pixels.");
    // Small type (a screenshot of a form, a phone photo of a pay stub) is read enlarged to the
    // height Tesseract reads best: at its own pixels whole lines and words are lost. How small
    // is told by the letters themselves, not by the image's size.
    const QImage flat = OcrPageFrame::flatten(image);
    if (flat.isNull())
        throw std::runtime_error("Not enough memory to prepare the image for OCR.");
    // While the letters are measured, the page is cut as it is read upright at its own pixels,
    // and the engines for its bands are loaded; pages read enlarged are read whole.
    const int parts = m_parts ? m_parts->parts() : 1;
    std::future<Upright> uprightCut;
    if (parts > 1) {
        uprightCut = std::async(std::launch::async, [&flat, parts, runner = m_parts] {
            Upright upright;
            upright.padded = OcrPageFrame::pad(flat, &upright.margin);
            if (upright.padded.isNull())
                throw std::runtime_error("Not enough memory to prepare the image for OCR.");
            upright.bands = PageBands::cut(upright.padded, parts);
            if (upright.bands->size() > 1)
                runner->prepare(int(upright.bands->size()) - 1);
            return upright;
        });
    }
    std::vector<QRect> letters = LetterHeight::lettersOf(flat);
    const double enlargement =
        enlargeSmallText.load() ? LetterHeight::enlargement(LetterHeight::of(letters), flat.size()) : 1;
    QImage pixels = flat;
    if (enlargement > 1) {
        pixels = flat.scaled(qRound(flat.width() * enlargement), qRound(flat.height() * enlargement), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation)
                     .convertToFormat(flat.format());
        if (pixels.isNull())
            throw std::runtime_error("Not enough memory to prepare the image for OCR.");
    }
    // Enlarged small type is read whole: cut into bands, the enlarged lines of a small card read
    // other words, and fewer of them, than the whole card does.
    struct RestoreParts {
        PartRunner *&runner;
        PartRunner *const kept;
        ~RestoreParts() { runner = kept; }
    } restoreParts{m_parts, m_parts};
    if (enlargement > 1)
        m_parts = nullptr;
    std::optional<Upright> upright;
    if (uprightCut.valid()) {
        Upright cut = uprightCut.get();
        if (enlargement == 1)
            upright = std::move(cut);
    }
    Layout layout = recogniseTurns(pixels, std::move(upright));
    layout.imageSize = image.size();
    // Read upright at its own pixels with no margin, the page is the image the letters were
    // found on: the second read starts from them.
    if (enlargement == 1 && layout.frame.quarterTurns() == 0 && layout.frame.margin() == 0)
        layout.letters = std::move(letters);
    return layout;
}

TesseractOcrEngine::Layout TesseractOcrEngine::recogniseTurns(const QImage &flat, std::optional<Upright> cut)
{
    int margin = cut ? cut->margin : 0;
    const QImage padded = cut ? cut->padded : OcrPageFrame::pad(flat, &margin);
    if (padded.isNull())
        throw std::runtime_error("Not enough memory to prepare the image for OCR.");

    // Most pages lie upright: they are read once, and the orientation is guessed only for a page
    // that does not read well that way. Tesseract also reads text set sideways, in blocks it
    // finds turned or written top to bottom: a page that reads well only that way lies turned,
    // and is left to the guess (which keeps it as it stands when its text is truly vertical).
    Layout upright = recogniseInFrame(padded, OcrPageFrame(flat.size(), margin, 0), cut ? cut->bands : std::nullopt);
    cut.reset();
    upright.orientationKnown = readsWell(upright) && upright.sidewaysShare < maximumSidewaysShare;
    if (upright.orientationKnown)
        return upright;
    const std::optional<int> detected = detectOrientation(padded);
    const int guess = detected.value_or(0);
    Layout best = guess == 0 ? std::move(upright) : recogniseInFrame(padded, OcrPageFrame(flat.size(), margin, guess));
    if (readsWell(best)) {
        best.orientationGuessed = detected.has_value();
        best.orientationKnown = true;
        return best;
    }
    // The other turns are read too, upright among them when the guess was another.
    std::vector<double> scores{uprightness(best)};
    if (guess != 0) {
        scores.push_back(uprightness(upright));
        if (readsBetter(upright, best))
            best = std::move(upright);
    }
    for (int turns = 1; turns < 4; ++turns) {
        if (turns == guess)
            continue;
        Layout other = recogniseInFrame(padded, OcrPageFrame(flat.size(), margin, turns));
        scores.push_back(uprightness(other));
        if (readsBetter(other, best))
            best = std::move(other);
    }
    best.orientationGuessed = detected.has_value();
    // A weak page still reads several times more at its own turn than at any other: its turn is
    // decided, though no turn reads well.
    std::sort(scores.begin(), scores.end(), std::greater<>());
    const bool decisive = scores.size() > 1 && scores[0] >= minimumReadCharacters && scores[0] >= decisiveMargin * scores[1];
    best.orientationKnown = readsWell(best) || decisive;
    return best;
}

double TesseractOcrEngine::uprightness(const Layout &layout)
{
    return layout.score * (1 - layout.sidewaysShare);
}

bool TesseractOcrEngine::readsBetter(const Layout &candidate, const Layout &kept)
{
    // A turn that reads well beats one that does not, whatever their scores: scattered marks
    // read off a turned page can outnumber the little that the right turn reads of a hard page.
    // When neither reads well the one that read most is kept, not the guess: a weak upright page
    // still reads several times more than the same page turned. Text read in blocks Tesseract
    // found sideways tells that the page lies turned at this turn, however well it reads.
    const auto stands = [](const Layout &layout) {
        return readsWell(layout) && layout.sidewaysShare < maximumSidewaysShare;
    };
    if (stands(candidate) != stands(kept))
        return stands(candidate);
    return uprightness(candidate) > uprightness(kept);
}

bool TesseractOcrEngine::loadOrientationData()
{
    if (m_osdTried)
        return m_osd != nullptr;
    m_osdTried = true;
    // Orientation detection runs on the legacy engine's own data, loaded the first time a page
    // does not read well upright (engines that read parts of pages never need it); without it
    // every such page is read at all four turns.
    auto osd = std::make_unique<tesseract::TessBaseAPI>();
    if (osd->Init(nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) != 0) {
        osd->End();
        return false;
    }
    osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    // Its notes ("Too few characters") go nowhere: a page without text is no fault.
    osd->SetVariable("debug_file", "/dev/null");
    m_osd = std::move(osd);
    return true;
}

std::optional<int> TesseractOcrEngine::detectOrientation(const QImage &padded)
{
    if (!loadOrientationData())
        return std::nullopt;
    struct ClearAfter {
        tesseract::TessBaseAPI *api;
        ~ClearAfter() { api->Clear(); }
    } clearAfter{m_osd.get()};
    // The turn is told as well at half the resolution, for a quarter of the work; what it
    // guesses is still checked by how the page then reads.
    const bool halve = padded.width() >= 2 * osdMinimumWidth;
    const QImage sample = halve ? padded.scaled(padded.width() / 2, padded.height() / 2, Qt::IgnoreAspectRatio,
                                                Qt::FastTransformation)
                                : padded;
    if (sample.isNull())
        return std::nullopt;
    const int bytesPerPixel = sample.format() == QImage::Format_Grayscale8 ? 1 : 3;
    m_osd->SetImage(sample.constBits(), sample.width(), sample.height(), bytesPerPixel, int(sample.bytesPerLine()));
    m_osd->SetSourceResolution(halve ? sourceResolution / 2 : sourceResolution);
    int degrees = 0;
    float confidence = 0;
    const char *script = nullptr;
    float scriptConfidence = 0;
    // Fails on pages with too little text to tell.
    if (!m_osd->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence) || confidence <= 0)
        return std::nullopt;
    // Tesseract names how far the text is turned clockwise; the frame turns it back.
    return ((360 - degrees) / 90) % 4;
}

bool TesseractOcrEngine::readsWell(const Layout &layout)
{
    // A few words' worth of letters, most of them in words read with confidence: text read at
    // a wrong turn comes out as scattered marks of low confidence.
    return layout.score >= minimumReadCharacters && layout.confidentShare >= minimumConfidentShare;
}

TesseractOcrEngine::Layout TesseractOcrEngine::recogniseInFrame(const QImage &padded, const OcrPageFrame &frame,
                                                                const std::optional<QList<PageBands::Band>> &cut)
{
    const QImage pixels = frame.turn(padded);
    if (pixels.isNull())
        throw std::runtime_error("Not enough memory to prepare the image for OCR.");

    const int parts = m_parts ? m_parts->parts() : 1;
    const QList<PageBands::Band> bands = cut             ? *cut
                                         : parts > 1 ? PageBands::cut(pixels, parts)
                                                     : QList<PageBands::Band>();
    std::vector<BandReading> readings(size_t(std::max<qsizetype>(1, bands.size())));
    if (bands.size() > 1) {
        m_parts->run(*this, int(bands.size()), [&bands, &readings](TesseractOcrEngine &engine, int band) {
            readings[size_t(band)] = engine.readBand(bands[band].pixels, bands[band].offset);
        });
    } else {
        readings[0] = readBand(pixels, QPoint());
    }

    Layout layout;
    layout.pixels = pixels;
    layout.frame = frame;
    double characters = 0;
    double confident = 0;
    double sideways = 0;
    for (BandReading &reading : readings) {
        layout.lines += std::move(reading.lines);
        layout.words += std::move(reading.words);
        characters += reading.characters;
        confident += reading.confident;
        sideways += reading.sideways;
        layout.score += reading.score;
    }
    layout.confidentShare = characters > 0 ? confident / characters : 0;
    layout.sidewaysShare = characters > 0 ? sideways / characters : 0;
    return layout;
}

TesseractOcrEngine::BandReading TesseractOcrEngine::readBand(const QImage &pixels, QPoint offset)
{
    struct ClearAfter {
        tesseract::TessBaseAPI *api;
        ~ClearAfter() { api->Clear(); }
    } clearAfter{m_api.get()};

    const int bytesPerPixel = pixels.format() == QImage::Format_Grayscale8 ? 1 : 3;
    m_api->SetImage(pixels.constBits(), pixels.width(), pixels.height(), bytesPerPixel, int(pixels.bytesPerLine()));
    m_api->SetSourceResolution(sourceResolution);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel_this = this;
    monitor.cancel = [](void *engine, int) {
        if (const auto &hook = static_cast<TesseractOcrEngine *>(engine)->m_betweenWords)
            hook();
        return false;
    };
    if (m_api->Recognize(m_betweenWords ? &monitor : nullptr) != 0)
        throw std::runtime_error("Tesseract could not recognise the image.");

    BandReading band;
    QList<RecognisedLine> &lines = band.lines;
    const std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (!it)
        return band;
    bool lineStarts = true;
    bool blockUpright = true;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
            tesseract::Orientation orientation = tesseract::ORIENTATION_PAGE_UP;
            tesseract::WritingDirection direction = tesseract::WRITING_DIRECTION_LEFT_TO_RIGHT;
            tesseract::TextlineOrder order = tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
            float deskew = 0;
            it->Orientation(&orientation, &direction, &order, &deskew);
            // A turned page's lines can come out as vertical writing in an upright block.
            blockUpright = orientation == tesseract::ORIENTATION_PAGE_UP
                           && direction != tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM
                           && order == tesseract::TEXTLINE_ORDER_TOP_TO_BOTTOM;
        }
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE))
            lineStarts = true;
        if (it->Empty(tesseract::RIL_WORD))
            continue;
        const QString text = takeText(it->GetUTF8Text(tesseract::RIL_WORD)).trimmed();
        int left = 0, top = 0, right = 0, bottom = 0;
        if (text.isEmpty() || !it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom))
            continue;
        // A line starts at its first word with text: a line of blank words is no line.
        if (lineStarts) {
            lines.append(RecognisedLine{});
            band.words.append(QList<InkWord>{});
            lineStarts = false;
        }
        const auto letters = double(std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); }));
        const double confidence = std::clamp(double(it->Confidence(tesseract::RIL_WORD)) / 100.0, 0.0, 1.0);
        band.characters += letters;
        if (!blockUpright)
            band.sideways += letters;
        band.score += letters * confidence;
        if (confidence >= confidentWord)
            band.confident += letters;
        const QRect box = QRect(left, top, right - left, bottom - top).translated(offset);
        RecognisedLine &line = lines.last();
        if (!line.text.isEmpty())
            line.text += QLatin1Char(' ');
        line.text += text;
        line.words.append(
            RecognisedWord{text, float(box.x()), float(box.y()), float(box.width()), float(box.height()), float(confidence)});
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        const QLineF baseline = it->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2)
                                    ? QLineF(x1, y1, x2, y2).translated(offset)
                                    : QLineF();
        band.words.last().append(InkWord{box, baseline});
    } while (it->Next(tesseract::RIL_WORD));
    return band;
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
    const QList<QList<QRect>> boxes = fitter.fitPage(layout.words);
    for (qsizetype l = 0; l < lines.size(); ++l) {
        QList<RecognisedWord> &words = lines[l].words;
        for (qsizetype w = 0; w < words.size(); ++w) {
            RecognisedWord &word = words[w];
            const QRect fitted = boxes.value(l).value(w, QRectF(word.x, word.y, word.width, word.height).toAlignedRect());
            const QRect box = backToImage(layout, layout.frame.toImage(fitted));
            word.x = float(box.x());
            word.y = float(box.y());
            word.width = float(box.width());
            word.height = float(box.height());
        }
    }
    return lines;
}

QRect TesseractOcrEngine::backToImage(const Layout &layout, const QRect &inReadPixels)
{
    const QSize read = layout.frame.imageSize();
    const QSize own = layout.imageSize.isEmpty() ? read : layout.imageSize;
    if (own == read || read.isEmpty())
        return inReadPixels;
    // Outwards to whole pixels, so that the box still holds all of the word's ink.
    const double sx = double(own.width()) / read.width();
    const double sy = double(own.height()) / read.height();
    const int left = int(std::floor(inReadPixels.x() * sx));
    const int top = int(std::floor(inReadPixels.y() * sy));
    const int right = int(std::ceil((inReadPixels.x() + inReadPixels.width()) * sx));
    const int bottom = int(std::ceil((inReadPixels.y() + inReadPixels.height()) * sy));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(), own));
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
    // Page images are JPEGs without an EXIF turn: decoded straight into the recogniser's pixels.
    if (reader.format() == "jpeg" && reader.transformation() == QImageIOHandler::TransformationNone) {
        QImage page = readJpegPage(path, qint64(QImageReader::allocationLimit()) * 1024 * 1024);
        if (!page.isNull())
            return page;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        const QString message = reader.errorString();
        throw std::runtime_error(message.isEmpty() ? std::string() : message.toStdString());
    }
    return image;
}

} // namespace quendral
