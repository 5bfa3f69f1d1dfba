#include "tst_decoded_page_images.h"

#include "await.h"
#include "fake_ocr_host.h"
#include "channel/decoded_page_images.h"
#include "services/ocr/ocr_service.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace quendral;

namespace {

QImage stampedPage()
{
    QImage page(700, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.fillRect(QRect(100, 100, 200, 60), QColor(30, 60, 200));
    return page;
}

} // namespace

void DecodedPageImagesTest::keptOnlyWhileClaimed()
{
    DecodedPageImages images;
    const QImage image = stampedPage();
    // Nobody asked: dropped at once.
    images.offer(QStringLiteral("a.jpg"), image);
    QCOMPARE(images.keptCount(), 0);
    {
        DecodedPageImages::Claim claim(QStringLiteral("a.jpg"), images);
        images.offer(QStringLiteral("b.jpg"), image);
        images.offer(QStringLiteral("a.jpg"), image);
        QCOMPARE(images.keptCount(), 1);
        QCOMPARE(claim.take(), image);
        QCOMPARE(images.keptCount(), 0);
        QVERIFY(claim.take().isNull());
    }
    {
        // A claim that ends unanswered (the recognition failed) leaves nothing behind.
        DecodedPageImages::Claim first(QStringLiteral("c.jpg"), images);
        DecodedPageImages::Claim second(QStringLiteral("c.jpg"), images);
        images.offer(QStringLiteral("c.jpg"), image);
        QCOMPARE(first.take(), image);
        QCOMPARE(images.keptCount(), 1);
    }
    QCOMPARE(images.keptCount(), 0);
}

void DecodedPageImagesTest::stampPassReadsTheHostsPixels()
{
    // The host decodes the page, offers its pixels, and the file is gone before it answers:
    // the stamp pass can only have found the stamp in the pixels it was handed.
    const QString path = m_dir.filePath(QStringLiteral("page.png"));
    QVERIFY(stampedPage().save(path, "PNG"));
    FakeOcrHost host;
    host.answer = [&](int call, const QString &imagePath, const MethodResult &result) {
        if (call == 0) {
            DecodedPageImages::instance().offer(imagePath, QImage(imagePath));
            QFile::remove(imagePath);
            result.success(QVariantMap{{QStringLiteral("fullText"), QStringLiteral("page")}});
            return;
        }
        result.success(QVariantMap{
            {QStringLiteral("lines"), QVariantList{QVariantMap{{"text", "PAID"}, {"x", 0}, {"y", 0}, {"width", 40}, {"height", 10}}}},
            {QStringLiteral("words"),
             QVariantList{QVariantMap{{"text", "PAID"}, {"x", 0}, {"y", 0}, {"width", 40}, {"height", 10}, {"lineIndex", 0}}}}});
    };
    const OcrService service(host.app);
    const OcrResult result = test::await(service.extractText(path));
    QCOMPARE(host.calls.size(), 2);
    QCOMPARE(result.words.size(), 1);
    QCOMPARE(result.words.first().text, QStringLiteral("PAID"));
    QCOMPARE(DecodedPageImages::instance().keptCount(), 0);
}

void DecodedPageImagesTest::greyPageIsNotScannedForInk()
{
    // Grey pixels are never ink: a grey page asks for no crop at all.
    QImage grey = stampedPage().convertToFormat(QImage::Format_Grayscale8);
    const QString path = m_dir.filePath(QStringLiteral("grey.png"));
    QVERIFY(grey.save(path, "PNG"));
    FakeOcrHost host;
    const OcrService service(host.app);
    const StampElements found = test::await(service.stampService.detectStamps(path, grey));
    QVERIFY(found.words.isEmpty());
    QVERIFY(host.calls.isEmpty());
    // The same page in colour has its stamp read.
    test::await(service.stampService.detectStamps(path, stampedPage()));
    QCOMPARE(host.calls.size(), 1);
}
