#pragma once

#include <QByteArray>

#include <hpdf.h>

namespace quendral::test {

// A libharu document saved to its stream and read back whole; the document is freed.
inline QByteArray hpdfBytes(HPDF_Doc pdf)
{
    QByteArray out;
    if (HPDF_SaveToStream(pdf) == HPDF_OK) {
        for (;;) {
            HPDF_BYTE chunk[65536];
            HPDF_UINT32 length = sizeof chunk;
            const HPDF_STATUS status = HPDF_ReadFromStream(pdf, chunk, &length);
            out.append(reinterpret_cast<const char *>(chunk), length);
            if (status != HPDF_OK)
                break;
        }
    }
    HPDF_Free(pdf);
    return out;
}

} // namespace quendral::test
