#pragma once

#include <QString>

namespace quendral {

// Application to host: recognise the text of an image file ("extractText").
inline QString visionOcrChannelName() { return QStringLiteral("com.sovanto.quendral/vision_ocr"); }
// Host to application: open a path that a second start handed over ("openFile").
inline QString fileOpenChannelName() { return QStringLiteral("com.sovanto.quendral/file_open"); }

} // namespace quendral
