/*
 * Takes a document through opening, OCR, a redaction command and export with real engines, and
 * renders the result for pixel comparison. RealRig joins an OCR service to the Tesseract host over
 * a pair of messengers and gives the workspace Poppler for its pages. Its dialogs are still the
 * scripted fakes from the export fixture, answering yes three times. A test calls run() for the
 * path of the exported PDF, or runAndRender() for images of the first page before and after.
 */
#pragma once

#include "channel/binary_messenger.h"
#include "detection/intent_parser.h"
#include "export_fixture.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "host/linux/tesseract_ocr_engine.h"
#include "services/ocr/ocr_service.h"
#include "services/pdf/pdf_service.h"

#include <QDir>

#include <poppler-qt6.h>

namespace extest {

// Starts an engine for real, so the answer also depends on the language data being loadable; the
// probe is gone again on return.
inline bool englishTesseractInstalled()
{
    TesseractOcrEngine probe;
    return probe.init({QStringLiteral("eng")});
}

// Pages count from 0. A page that does not exist gives a null image; the others come out in one
// pixel format, so two renderings can be compared directly.
inline QImage render(Poppler::Document &document, int page, double dpi)
{
    std::unique_ptr<Poppler::Page> p = document.page(page);
    return p ? p->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32) : QImage();
}

// The workspace on real Poppler and real Tesseract behind the OCR channel; the export on the
// real service into the rig's documents folder.
struct RealRig {
    QTemporaryDir dir;
    TempFolder temp{dir.filePath(QStringLiteral("tmp"))};
    PdfService pdf{temp};
    std::shared_ptr<BinaryMessenger> hostEnd;
    std::shared_ptr<BinaryMessenger> appEnd;
    std::unique_ptr<LibraryService> library;
    AiService ai;
    PendingFilePath pending;
    WorkspaceFakes ports;
    std::unique_ptr<WorkspaceController> workspace;
    std::unique_ptr<RedactionSettings> settings;
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    ExportFlowController *flow = nullptr;

    RealRig()
    {
        std::tie(hostEnd, appEnd) = BinaryMessenger::createPair();
        // The host end gets its OCR handler before the service on the other end can send its first
        // request.
        RegisterOcrChannel(hostEnd);
        auto ocr = std::make_shared<OcrService>(appEnd);
        library = std::make_unique<LibraryService>(dir.filePath(QStringLiteral("library")));
        test::await(library->init());
        settings = std::make_unique<RedactionSettings>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        WorkspaceServices services;
        services.openPdf = [this](QString path) { return pdf.openDocument(path); };
        services.renderPage = [this](std::shared_ptr<PdfDocument> document, int n) {
            return pdf.renderPageToImage(std::move(document), n);
        };
        services.extractText = [ocr](QString path) -> QCoro::Task<OcrResult> {
            // The copy lives in the coroutine's own frame. The captured pointer belongs to the
            // lambda, and the service must stay alive even if the lambda is destroyed while the
            // task is suspended.
            const std::shared_ptr<OcrService> keep = ocr;
            co_return co_await keep->extractText(std::move(path));
        };
        WorkspacePorts wp{&ports, &ports, &ports, &ports, nullptr};
        workspace = std::make_unique<WorkspaceController>(std::move(services), wp, *library, ai, pending, temp);
        workspace->setOcrParallelism(2);
        workspace->start();
        QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
        // Printer and sharer are null, so tests on this rig must not choose a hand-over that needs
        // them.
        flow = new ExportFlowController(*workspace, ExportFlowServices::real(*library, dir.filePath(QStringLiteral("Documents"))),
                                        {dialogs, nullptr, nullptr}, *settings, Clock::system());
        // Three questions get a yes and a fourth gets a no. The list is used up across calls, so a
        // second run() starts with what the first one left.
        dialogs->answers = {true, true, true};
    }
    // The workspace takes the flow with it, and the flow refers to settings, which is declared
    // later and would otherwise be destroyed earlier.
    ~RealRig() { workspace.reset(); }

    // Opens, scans, runs the command ("Redact all PII" unless told) and exports; returns the PDF's path.
    QString run(const QString &input, const std::function<void()> &beforeExport = {},
                const QString &command = QStringLiteral("Redact all PII"))
    {
        test::await(workspace->_openFileAtPath(input));
        test::await(workspace->_runAiShield());
        // The parsed command is dereferenced unchecked, so it must be one the parser understands.
        const IntentResult result =
            test::await(workspace->bridge().executeIntent(*parseRedactionIntent(command)));
        Q_UNUSED(result);
        // Runs once the command's boxes are placed, the last chance to change them before the
        // export.
        if (beforeExport)
            beforeExport();
        test::await(flow->_exportRedactedPdf());
        return workspace->lastExportPath().value_or(QString());
    }

    // The input PDF's first page and, after run(), the export's, both at 300 dpi; the second is
    // null when nothing was exported.
    std::pair<QImage, QImage> runAndRender(const QString &input, const QString &command)
    {
        // The source is rendered before the run, so nothing the run does can affect the picture it
        // is compared with. A file Poppler cannot load gives a null image.
        std::unique_ptr<Poppler::Document> original = Poppler::Document::load(input);
        const QImage source = original ? render(*original, 0, 300) : QImage();
        const QString pdfPath = run(input, {}, command);
        std::unique_ptr<Poppler::Document> exported = pdfPath.isEmpty() ? nullptr : Poppler::Document::load(pdfPath);
        return {source, exported ? render(*exported, 0, 300) : QImage()};
    }
};

} // namespace extest
