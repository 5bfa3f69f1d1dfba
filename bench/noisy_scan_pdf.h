#pragma once
// A scanned PDF: each page one full-page q85 JPEG of noisyScanImage, as a scanner writes it
// (libharu passes the JPEG through). Long documents repeat the first `distinct` pages; `dense`
// pages as noisyScanImage draws them.

#include "noisy_scan.h"

#include <QFile>
#include <QList>

#include <hpdf.h>

#include <cstdio>
#include <cstdlib>

// Each of `pages` pages one Letter-size full-page JPEG, the given ones in turn.
inline void writeScanPdf(const QString &path, int pages, const QList<QByteArray> &jpegs)
{
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    QList<HPDF_Image> images;
    for (const QByteArray &jpeg : std::as_const(jpegs))
        images.append(HPDF_LoadJpegImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(jpeg.constData()),
                                                HPDF_UINT(jpeg.size())));
    for (int i = 0; i < pages; ++i) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, 612);
        HPDF_Page_SetHeight(page, 792);
        HPDF_Page_DrawImage(page, images[i % images.size()], 0, 0, 612, 792);
    }
    const QByteArray file = QFile::encodeName(path);
    const HPDF_STATUS saved = HPDF_SaveToFile(pdf, file.constData());
    HPDF_Free(pdf);
    if (saved != HPDF_OK) {
        std::fprintf(stderr, "cannot write %s\n", file.constData());
        std::exit(1);
    }
}

inline void writeNoisyScanPdf(const QString &path, int pages, int distinct = 20, bool dense = false)
{
    QList<QByteArray> jpegs;
    for (int i = 0; i < std::min(pages, distinct); ++i)
        jpegs.append(noisyScanJpeg(i, dense));
    writeScanPdf(path, pages, jpegs);
}
