#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace quendral {

// What a recogniser reports, before it becomes the vision OCR channel's reply.
struct RecognisedWord {
    QString text;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    // How sure the recogniser is of the word, 0 to 1; below 0 when it does not say.
    float confidence = -1;
};

struct RecognisedLine {
    QString text;
    QList<RecognisedWord> words;
};

// The "extractText" reply: "fullText", "words" (with their line index, their span in the
// line's text, UTF-16 units, and "confidence" where the recogniser gave one), "lines" (each the
// union of its word boxes). No "textAngle": the
// boxes handed in are already upright.
QVariantMap buildOcrReply(const QList<RecognisedLine> &lines);

} // namespace quendral
