#pragma once

#include "services/ocr/ocr_result.h"
#include "services/ocr/text_layer.h"

#include <QList>
#include <QSize>
#include <QString>

#include <utility>

namespace quendral {

// One page of the open document as the workspace hands it to the engine, export and the
// canvas: its image, what OCR read on it, and whether it could be loaded at all. Pages travel
// as one list of these, so what belongs to a page cannot drift to another page's place.
struct Page {
    enum class Status {
        ready,  // the image is there (OCR may still be to come)
        failed, // the page could not be loaded: no image, `failureReason` says why
    };
    // What the scan made of the page. The scan takes pages in page order, so the scanned
    // pages are the first ones.
    enum class Scan {
        pending, // not taken by the scan yet
        read,    // recognised: `text`, `words` and `lines` are what OCR found (maybe nothing)
        failed,  // not recognised, or not loaded: `scanError` says why
    };

    QString imagePath; // empty when the page failed
    QSize pixelSize;   // the image's size in pixels once read (EXIF orientation applied); empty until then
    QString text;      // the recognised text; empty until recognised
    QList<OcrElement> words;
    QList<OcrElement> lines;
    // False when the recogniser could not tell which way up the page lies (see OcrResult).
    bool orientationKnown = true;
    // A PDF page's own text, in the image's pixels: evidence for what OCR read (none for an image).
    QList<TextLayerWord> textLayer;
    Status status = Status::ready;
    QString failureReason;
    Scan scan = Scan::pending;
    QString scanError;

    static Page loaded(QString imagePath)
    {
        Page page;
        page.imagePath = std::move(imagePath);
        return page;
    }
    static Page failed(QString reason)
    {
        Page page;
        page.status = Status::failed;
        page.failureReason = std::move(reason);
        return page;
    }

    bool isFailed() const { return status == Status::failed; }
    bool isScanned() const { return scan != Scan::pending; }
    // The image to read, or none for a page that has none.
    bool hasImage() const { return !imagePath.isEmpty(); }
};

} // namespace quendral
