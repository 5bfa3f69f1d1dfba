#pragma once

#include "services/redaction.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace quendral {

// A page as the review hands it to OCR: its image with the black-outs burnt in exactly as
// export burns them, encoded as PNG. `failure` is set instead when the page cannot be read or
// composed; `png` may be empty when the encoder gives nothing.
struct ReviewPage {
    QByteArray png;
    QString failure;
};

// Runs off the UI thread on copies: decodes the page image (EXIF orientation applied), burns
// in the active black-outs, and encodes the result.
ReviewPage composeReviewPage(const QString &imagePath, const QList<Redaction> &blackouts);

} // namespace quendral
