#include "word_image_encoding.h"

#include <leptonica/allheaders.h>

#include <dlfcn.h>

namespace quendral {

std::atomic<bool> WordImageEncoding::uncompressed{true};
std::atomic<long> WordImageEncoding::uncompressedWrites{0};

QString WordImageEncoding::probe()
{
    if (qEnvironmentVariable("QUENDRAL_WORD_IMAGES").compare(QLatin1String("png"), Qt::CaseInsensitive) == 0) {
        uncompressed = false;
        return QStringLiteral("word images go to the recogniser as PNG (QUENDRAL_WORD_IMAGES=png)");
    }
    if (!uncompressed)
        return QStringLiteral("word images go to the recogniser as PNG");
    // The call Tesseract makes: Leptonica's generic writer, which picks its PNG writer.
    PIX *pix = pixCreate(4, 4, 1);
    l_uint8 *data = nullptr;
    size_t size = 0;
    const long before = uncompressedWrites;
    const bool written = pix && pixWriteMem(&data, &size, pix, IFF_PNG) == 0;
    lept_free(data);
    pixDestroy(&pix);
    if (!written)
        return QStringLiteral("word images: Leptonica could not store a test image");
    if (uncompressedWrites > before)
        return QStringLiteral("word images go to the recogniser uncompressed (Leptonica's PNG writer replaced)");
    return QStringLiteral("word images go to the recogniser as PNG: this Leptonica binds its own PNG writer, the "
                          "replacement is not reached");
}

} // namespace quendral

// Found before Leptonica's own by the dynamic linker when Leptonica's pixWriteMem calls it
// through its symbol table: the program exports it, as a shared library on its link line refers
// to it.
extern "C" __attribute__((visibility("default"))) l_ok pixWriteMemPng(l_uint8 **data, size_t *size, PIX *pix, l_float32 gamma)
{
    if (quendral::WordImageEncoding::uncompressed.load(std::memory_order_relaxed)) {
        ++quendral::WordImageEncoding::uncompressedWrites;
        return pixWriteMemPnm(data, size, pix);
    }
    using Writer = l_ok (*)(l_uint8 **, size_t *, PIX *, l_float32);
    static const auto leptonicas = reinterpret_cast<Writer>(dlsym(RTLD_NEXT, "pixWriteMemPng"));
    return leptonicas ? leptonicas(data, size, pix, gamma) : 1;
}
