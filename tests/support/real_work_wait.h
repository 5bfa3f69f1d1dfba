#pragma once

namespace quendral::test {

// How long a QTRY waits for work done by real engines (Tesseract, Poppler, page decoding).
// QTRY's own 5 s is short on a small CI machine running several test binaries at once; the
// wait ends as soon as the condition holds, so a long limit costs nothing when all is well.
constexpr int kRealWorkWait = 60000;

} // namespace quendral::test
