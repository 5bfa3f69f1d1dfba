#pragma once

#include <QString>

#include <atomic>

namespace quendral {

// Debian's Tesseract 5.3 stores every word image it hands its LSTM recogniser in memory and
// decodes it again at once: it calls Leptonica's pixWriteMem with the PNG format, which calls
// pixWriteMemPng inside Leptonica, then pixReadMem. A quarter of a scan's CPU goes to deflating
// pixels that are read back a moment later. This program defines its own pixWriteMemPng, which
// writes a PNM (what Tesseract does where Leptonica has no PNG support), so the same pixels reach
// the recogniser uncompressed. The program writes no PNG through Leptonica itself.
//
// It works only because the dynamic linker binds Leptonica's call to pixWriteMemPng through the
// library's symbol table, where the program's definition comes first. A Leptonica linked with
// -Bsymbolic-functions binds that call inside itself and never reaches this one: recognition is
// then as fast as Tesseract makes it, and as right. The host probes which at start and logs it.
struct WordImageEncoding {
    // True (the default): as PNM; false: through Leptonica's PNG writer, as Tesseract does.
    // QUENDRAL_WORD_IMAGES=png sets it false for the whole run.
    static std::atomic<bool> uncompressed;
    // Word images stored uncompressed so far, for telling that Tesseract's calls reach this
    // program's writer.
    static std::atomic<long> uncompressedWrites;

    // Reads QUENDRAL_WORD_IMAGES, then has Leptonica store one tiny image the way Tesseract
    // does, and says whether the program's writer took it. For the host's log at start.
    static QString probe();
};

} // namespace quendral
