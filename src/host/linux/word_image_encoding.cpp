#include "word_image_encoding.h"

#include <leptonica/allheaders.h>

#include <dlfcn.h>

namespace quendral {

std::atomic<bool> WordImageEncoding::uncompressed{true};
std::atomic<long> WordImageEncoding::uncompressedWrites{0};

} // namespace quendral

// Found before Leptonica's own by the dynamic linker, for libtesseract's calls too: the program
// exports it, as a shared library on its link line refers to it.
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
