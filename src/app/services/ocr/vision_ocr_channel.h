#pragma once

#include "channel/method_channel.h"
#include "services/ocr/ocr_result.h"

#include <QCoroTask>

#include <memory>

namespace quendral {

// Asks the host to recognise one image file over the vision OCR channel and turns the reply
// into an OcrResult (without stamp elements). Keeps no state: concurrent calls are fine.
//
// Failures: MethodChannelError for a host error or an unhandled method (its text form holds the
// code and the message), OcrException for a null reply, OcrReplyError for a reply of the wrong
// shape.
class VisionOcrChannel {
public:
    // On the application module's messenger.
    VisionOcrChannel();
    explicit VisionOcrChannel(std::shared_ptr<BinaryMessenger> messenger);

    QCoro::Task<OcrResult> extractText(QString imagePath) const;

    // The reply map's reading, apart from the channel.
    static OcrResult parseReply(const QVariant &reply);

private:
    MethodChannel m_channel;
};

} // namespace quendral
