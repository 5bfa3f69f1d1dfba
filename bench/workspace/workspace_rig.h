#pragma once
// The workspace as the program wires it for a benchmark: PdfService, the app's OCR client on
// a messenger whose host end runs the host's Tesseract handler, a library in a temporary
// folder, and a file dialog that picks the given document.

#include "channel/binary_messenger.h"
#include "host/linux/tesseract_ocr_channel.h"
#include "services/ai/ai_service.h"
#include "services/library/library_service.h"
#include "services/ocr/ocr_service.h"
#include "services/pdf/pdf_service.h"
#include "services/pending_file_path.h"
#include "base/temp_folder.h"
#include "workspace/workspace_controller.h"
#include "workspace/workspace_ports.h"

#include <QCoroTask>

#include <memory>

namespace quendral::bench {

struct PickOne : FileDialogs {
    QString path;
    QCoro::Task<QStringList> pickDocuments() override { co_return QStringList{path}; }
};

struct WorkspaceRig {
    // runtimeFolder: the temporary folder to use (workDir/tmp when empty), with diskFolder for
    // the pages that do not fit it. recogniseDuringIntake: pages go to recognition as they are
    // rendered, as in the program's window.
    explicit WorkspaceRig(const QString &workDir, const QString &documentPath, const QString &runtimeFolder = {},
                          const QString &diskFolder = {}, bool recogniseDuringIntake = false)
        : temp(runtimeFolder.isEmpty() ? workDir + QStringLiteral("/tmp") : runtimeFolder, diskFolder), pdf(temp),
          library(workDir + QStringLiteral("/library"))
    {
        auto [host, appEnd] = BinaryMessenger::createPair();
        hostEnd = host;
        RegisterOcrChannel(host);
        ocr = std::make_shared<OcrService>(appEnd);
        WorkspaceServices services;
        services.openPdf = [this](QString path) { return pdf.openDocument(path); };
        services.renderPage = [this](std::shared_ptr<PdfDocument> document, int n) {
            return pdf.renderPageToImage(document, n);
        };
        services.extractText = [client = ocr](QString path) { return client->extractText(path); };
        services.recogniseDuringIntake = recogniseDuringIntake;
        dialogs.path = documentPath;
        WorkspacePorts ports;
        ports.fileDialogs = &dialogs;
        QCoro::waitFor(library.init());
        controller = std::make_unique<WorkspaceController>(services, ports, library, ai, pending, temp);
        controller->start();
    }

    TempFolder temp;
    PdfService pdf;
    std::shared_ptr<BinaryMessenger> hostEnd; // the Tesseract handler's end
    std::shared_ptr<OcrService> ocr;
    PickOne dialogs;
    LibraryService library;
    AiService ai;
    PendingFilePath pending;
    std::unique_ptr<WorkspaceController> controller;
};

} // namespace quendral::bench
