#pragma once

#include <atomic>

namespace quendral {

// Debian's Tesseract 5.3 stores every word image it hands its LSTM recogniser as a PNG in memory
// and decodes it again at once (Leptonica's pixWriteMemPng, then pixReadMem): a quarter of a
// scan's CPU goes to deflating pixels that are read back a moment later. Tesseract writes a PNM
// where Leptonica has no PNG support; this program's own pixWriteMemPng takes that path in every
// case, so the same pixels reach the recogniser uncompressed. The program writes no PNG through
// Leptonica itself.
struct WordImageEncoding {
    // True (the default): as PNM; false: through Leptonica's PNG writer, as Tesseract does.
    static std::atomic<bool> uncompressed;
    // Word images stored uncompressed so far, for telling that Tesseract's calls reach this
    // program's writer.
    static std::atomic<long> uncompressedWrites;
};

} // namespace quendral
