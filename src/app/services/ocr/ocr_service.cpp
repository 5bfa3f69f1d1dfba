#include "ocr_service.h"

namespace quendral {

OcrService::OcrService() = default;

OcrService::OcrService(std::shared_ptr<BinaryMessenger> messenger)
    : visionChannel(messenger), stampService(VisionOcrChannel(messenger))
{
}

QCoro::Task<OcrResult> OcrService::extractText(QString imagePath) const
{
    // Copied into the frame: the service may be gone before the page is done.
    const VisionOcrChannel channel = visionChannel;
    const StampOcrService stamps = stampService;
    OcrResult page = co_await channel.extractText(imagePath);
    const StampElements found = co_await stamps.detectStamps(imagePath);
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
