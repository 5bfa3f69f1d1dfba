#include "ocr_service.h"

#include "channel/decoded_page_images.h"

namespace quendral {

OcrService::OcrService() = default;

OcrService::OcrService(std::shared_ptr<BinaryMessenger> messenger, TempFolder tempFolder)
    : visionChannel(messenger), stampService(VisionOcrChannel(messenger), std::move(tempFolder))
{
}

QCoro::Task<OcrResult> OcrService::extractText(QString imagePath) const
{
    // Copied into the frame: the service may be gone before the page is done.
    const VisionOcrChannel channel = visionChannel;
    const StampOcrService stamps = stampService;
    // The host hands over the pixels it decoded, so the stamp pass reads the file no more.
    DecodedPageImages::Claim decoded(imagePath);
    QCoro::Task<OcrResult> recognising = channel.extractText(imagePath);
    OcrResult page = co_await std::move(recognising);
    QCoro::Task<StampElements> detecting = stamps.detectStamps(imagePath, decoded.take());
    const StampElements found = co_await std::move(detecting);
    co_return mergeStamps(std::move(page), found);
}

OcrResult OcrService::mergeStamps(OcrResult page, const StampElements &stamps)
{
    if (stamps.words.isEmpty())
        return page;
    const int shift = int(page.lines.size());
    page.words.reserve(page.words.size() + stamps.words.size());
    for (const OcrElement &word : stamps.words) {
        OcrElement moved = word;
        if (moved.lineIndex)
            *moved.lineIndex += shift;
        page.words.append(std::move(moved));
    }
    page.lines.append(stamps.lines);
    return page;
}

} // namespace quendral
