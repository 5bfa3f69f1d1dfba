#pragma once

#include "host/ocr_reply_builder.h"
#include "ink_box_fitter.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace quendral {

// One Tesseract instance (LSTM engine, automatic page segmentation). Not thread-safe: one
// job at a time. Initialising takes a while, so an engine is kept and reused for many jobs.
class TesseractOcrEngine {
public:
    TesseractOcrEngine();
    ~TesseractOcrEngine();
    TesseractOcrEngine(const TesseractOcrEngine &) = delete;
    TesseractOcrEngine &operator=(const TesseractOcrEngine &) = delete;

    // Loads the first of the languages whose data is installed, else "eng". False when
    // neither loads.
    bool init(const QStringList &languages);
    const QString &language() const { return m_language; }

    // The lines of the image, each with its non-empty words (text joined by one space), every
    // word boxed around its own ink. Throws std::runtime_error when Tesseract fails.
    QList<RecognisedLine> recognise(const QImage &image);

    // What Tesseract itself reports, before the boxes are fitted: the pixels it read, its lines
    // and, word for word, its boxes and baselines.
    struct Layout {
        QImage pixels;
        QList<RecognisedLine> lines;
        QList<QList<InkWord>> words;
    };
    Layout recogniseLayout(const QImage &image);
    // The layout's lines with every word's box fitted to its ink in the layout's pixels.
    static QList<RecognisedLine> fitToInk(const Layout &layout);

    // Tesseract's names for the user's profile languages, most wanted first.
    static QStringList profileLanguages();
    // "de-DE" -> "deu", "zh-Hant-TW" -> "chi_tra"; empty when the locale names no language.
    static QString tesseractLanguage(const QString &localeName);

    // Decodes an image file with its EXIF orientation applied; throws std::runtime_error with
    // the reader's message.
    static QImage readImage(const QString &path);
    // 8-bit grey or RGB, transparency composited onto white (it would otherwise turn black and
    // hide the text).
    static QImage flattenForOcr(const QImage &image);

private:
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    QString m_language;
};

} // namespace quendral
