/*
 * Builds small PDFs in memory for the tests, in two ways. makeFixturePdf draws pages through
 * libharu, checks the document's error state once at the end, and hands it to hpdfBytes, which
 * saves and frees it. handWrittenPdf puts the objects together as text and records each one's byte
 * offset for the cross-reference table, so content streams go in unaltered. The single-stream
 * overload wraps its arguments in one page and calls the list overload.
 */
#include "fixture_pdf.h"
#include "hpdf_bytes.h"

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>

#include <stdexcept>

namespace quendral::test {

QByteArray makeFixturePdf(const QList<FixturePage> &pages, const QByteArray &userPassword)
{
    // With no error handler given, libharu keeps a failure in the document instead of calling
    // back, so the drawing calls go unchecked until HPDF_GetError.
    HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
    if (!pdf)
        throw std::runtime_error("HPDF_New failed");
    for (const FixturePage &wanted : pages) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, HPDF_REAL(wanted.width));
        HPDF_Page_SetHeight(page, HPDF_REAL(wanted.height));
        if (wanted.rotate)
            HPDF_Page_SetRotate(page, HPDF_UINT16(wanted.rotate));
        if (wanted.cropBox) {
            const QRectF c = *wanted.cropBox;
            // PDF's y axis points up, so top() is the lower edge here: QRectF(100, 150, 300, 400)
            // becomes the box 100, 150, 400, 550.
            const HPDF_Box box{HPDF_REAL(c.left()), HPDF_REAL(c.top()), HPDF_REAL(c.right()), HPDF_REAL(c.bottom())};
            HPDF_Dict_Add(page, "CropBox", HPDF_Box_Array_New(pdf->mmgr, box));
        }
        if (!wanted.ink.isEmpty()) {
            HPDF_Page_SetRGBFill(page, 0, 0, 0);
            HPDF_Page_Rectangle(page, HPDF_REAL(wanted.ink.x()), HPDF_REAL(wanted.ink.y()), HPDF_REAL(wanted.ink.width()),
                                HPDF_REAL(wanted.ink.height()));
            HPDF_Page_Fill(page);
        }
    }
    if (!userPassword.isEmpty()) {
        // libharu rejects an owner password equal to the user's, so userPassword must differ from
        // this one.
        HPDF_SetPassword(pdf, "owner-secret", userPassword.constData());
        HPDF_SetEncryptionMode(pdf, HPDF_ENCRYPT_R2, 5);
    }
    if (HPDF_GetError(pdf) != HPDF_OK) {
        HPDF_Free(pdf);
        throw std::runtime_error("building the fixture PDF failed");
    }
    QByteArray out = hpdfBytes(pdf);
    // hpdfBytes has already freed the document, so this path must not free it again.
    if (out.isEmpty())
        throw std::runtime_error("building the fixture PDF failed");
    return out;
}

QByteArray handWrittenPdf(const QByteArray &content, const QByteArray &filter)
{
    return handWrittenPdf(QList<HandWrittenPage>{{content, filter}});
}

QByteArray handWrittenPdf(const QList<HandWrittenPage> &pages)
{
    QByteArray kids;
    // Objects 1 and 2 are the catalog and the page tree. Page i is object 3 + 2i and its stream 4
    // + 2i, so two pages give "3 0 R 5 0 R".
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += (i ? " " : "") + QByteArray::number(3 + 2 * i) + " 0 R";
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>",
    };
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const HandWrittenPage &page = pages[i];
        const QByteArray dictionary = "<< /Length " + QByteArray::number(page.content.size()) +
                                      (page.filter.isEmpty() ? QByteArray() : " /Filter /" + page.filter) + " >>";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + QByteArray::number(4 + 2 * i) +
                       " 0 R /Resources " + page.resources + " >>");
        objects.append(dictionary + "\nstream\n" + page.content + "\nendstream");
    }
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Cross-reference entries have a fixed length of 20 bytes, so the space before each newline
    // and the ten-digit offsets must stay.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace quendral::test
