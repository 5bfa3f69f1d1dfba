#pragma once

#include "services/ocr/ocr_result.h"
#include "services/ocr/stamp_ocr_service.h"
#include "services/ocr/vision_ocr_channel.h"

#include <QCoroTask>

#include <memory>

namespace quendral {

// The application's OCR entry point: the host's recognition of a page image, with the words and
// lines of its coloured-ink stamps appended. Keeps no state: calls may overlap.
class OcrService {
public:
    // On the application module's messenger.
    OcrService();
    // Both the page and its stamp crops go over this messenger; the crops are written to
    // tempFolder.
    explicit OcrService(std::shared_ptr<BinaryMessenger> messenger, TempFolder tempFolder = TempFolder::instance());

    // Fails only when the page's own recognition fails (the channel's failure, unchanged).
    QCoro::Task<OcrResult> extractText(QString imagePath) const;

    // The page's result followed by the stamp elements, stamp line indexes moved past the page's
    // lines. Stamp lines without words leave the page's result as it is.
    static OcrResult mergeStamps(OcrResult page, const StampElements &stamps);

    VisionOcrChannel visionChannel;
    StampOcrService stampService;
};

} // namespace quendral
