#pragma once

#include "await.h"
#include "services/ai/ai_service.h"
#include "base/latch.h"
#include "services/library/library_service.h"
#include "services/pdf/pdf_service.h"
#include "services/pending_file_path.h"
#include "base/temp_folder.h"
#include "workspace/workspace_controller.h"
#include "workspace/workspace_ports.h"

#include <QBuffer>
#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <optional>
#include <memory>

namespace wstest {

using namespace quendral;

// Writes a PDF of `pages` pages, each with its number in large type (or in the given font).
// pageInches: the pages' size, without margins; QPdfWriter's default (A4) when none. A page of a
// few inches renders and is recognised in a fraction of a full page's time.
inline QString writePdf(const QString &path, int pages, std::optional<QFont> type = std::nullopt,
                        std::optional<QSizeF> pageInches = std::nullopt)
{
    QPdfWriter writer(path);
    if (pageInches) {
        writer.setPageSize(QPageSize(*pageInches, QPageSize::Inch));
        writer.setPageMargins(QMarginsF());
    }
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(40);
    painter.setFont(type.value_or(font));
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            writer.newPage();
        painter.drawText(QPointF(72, 144), QStringLiteral("Page %1").arg(i));
    }
    painter.end();
    return path;
}

// A file of exactly `bytes` bytes. Once that is room enough it is a small PNG that decodes and
// has pixels enough to be a page, padded after its end with noise that image readers ignore.
inline QString writeBytes(const QString &path, qsizetype bytes)
{
    QByteArray data;
    {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (data.size() > bytes)
        data.clear();
    while (data.size() < bytes)
        data.append(char(QRandomGenerator::global()->bounded(256)));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

// A noisy PNG that decodes.
inline QString writeNoisePng(const QString &path, int width = 240, int height = 300)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, QRandomGenerator::global()->generate() | 0xFF000000u);
    image.save(path, "PNG");
    return path;
}

struct FakePorts : FileDialogs, Prompter, SnackBarHost, Navigator {
    QStringList pick;
    bool pickFails = false;
    std::shared_ptr<Latch> pickGate;
    QStringList snacks;
    QStringList prompts; // title + "|" + body
    bool answer = true;
    int openRoutes = 0;
    int pops = 0;
    std::shared_ptr<Latch> routeClosed;
    bool holdAcknowledge = false;

    QCoro::Task<QStringList> pickDocuments() override
    {
        ++openRoutes;
        routeClosed = std::make_shared<Latch>();
        if (pickGate) {
            auto gate = pickGate;
            co_await gate->wait();
        }
        if (openRoutes > 0)
            --openRoutes;
        if (pickFails)
            throw std::runtime_error("dialog broke");
        co_return pick;
    }
    QCoro::Task<bool> confirm(QString title, QString body, QString, QString) override
    {
        prompts.append(title + QLatin1Char('|') + body);
        co_return answer;
    }
    QCoro::Task<bool> acknowledge(QString title, QString body, QString) override
    {
        prompts.append(title + QLatin1Char('|') + body);
        if (!holdAcknowledge)
            co_return true;
        ++openRoutes;
        auto closed = routeClosed = std::make_shared<Latch>();
        co_await closed->wait();
        co_return false;
    }
    void showSnackBar(const QString &text, std::chrono::milliseconds, bool) override { snacks.append(text); }
    void clearSnackBars() override {}
    bool canPop() const override { return openRoutes > 0; }
    void popTop() override
    {
        ++pops;
        --openRoutes;
        if (routeClosed)
            routeClosed->open();
        if (pickGate)
            pickGate->open();
    }
    void popToFirst() override
    {
        while (canPop())
            popTop();
    }
};

// OCR whose replies can be held per page image and that counts calls in flight.
struct FakeOcr {
    std::map<QString, std::shared_ptr<Latch>> gates;
    std::map<QString, QString> failures;
    int inFlight = 0;
    int maxInFlight = 0;
    QStringList finished;

    std::function<QCoro::Task<OcrResult>(QString)> function()
    {
        return [this](QString path) -> QCoro::Task<OcrResult> {
            ++inFlight;
            maxInFlight = std::max(maxInFlight, inFlight);
            if (auto it = gates.find(path); it != gates.end()) {
                auto gate = it->second;
                co_await gate->wait();
            } else {
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            }
            --inFlight;
            finished.append(path);
            if (auto it = failures.find(path); it != failures.end())
                throw std::runtime_error(it->second.toStdString());
            OcrResult result;
            result.fullText = QStringLiteral("text of ") + QFileInfo(path).fileName();
            OcrElement word;
            word.text = QStringLiteral("text");
            word.rect = {1, 1, 20, 10};
            word.lineIndex = 0;
            word.charStart = 0;
            word.charEnd = 4;
            result.words = {word};
            OcrElement line;
            line.text = result.fullText;
            line.rect = {1, 1, 100, 10};
            result.lines = {line};
            co_return result;
        };
    }
};

// A controller on fakes, a real PdfService and a real library in a temporary folder.
struct Rig {
    QTemporaryDir dir;
    TempFolder temp{dir.filePath(QStringLiteral("tmp"))};
    PdfService pdf{temp};
    std::unique_ptr<LibraryService> library;
    AiService ai;
    PendingFilePath pending;
    FakePorts ports;
    FakeOcr ocr;
    std::shared_ptr<Latch> renderGate;
    int renderCalls = 0;
    std::unique_ptr<WorkspaceController> controller;

    // makeBridge: the engine the controller gets (a plain one when empty).
    explicit Rig(std::function<std::unique_ptr<CopilotBridge>(AiService *)> makeBridge = {})
    {
        library = std::make_unique<LibraryService>(dir.filePath(QStringLiteral("library")));
        test::await(library->init());
        WorkspaceServices services;
        services.openPdf = [this](QString path) { return pdf.openDocument(path); };
        services.renderPage = [this](std::shared_ptr<PdfDocument> document, int n) -> QCoro::Task<QString> {
            ++renderCalls;
            QString image = co_await pdf.renderPageToImage(document, n);
            if (renderGate) {
                auto gate = renderGate;
                co_await gate->wait();
            }
            co_return image;
        };
        services.extractText = ocr.function();
        services.makeBridge = std::move(makeBridge);
        WorkspacePorts p{&ports, &ports, &ports, &ports, nullptr};
        controller = std::make_unique<WorkspaceController>(services, p, *library, ai, pending, temp);
        controller->start();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    WorkspaceController &c() { return *controller; }

    // The rig's PDF service and OCR, without the render gate, for a controller of one's own.
    WorkspaceServices screenServices()
    {
        WorkspaceServices services;
        services.openPdf = [this](QString path) { return pdf.openDocument(path); };
        services.renderPage = [this](std::shared_ptr<PdfDocument> d, int n) { return pdf.renderPageToImage(d, n); };
        services.extractText = ocr.function();
        return services;
    }
};

// Runs the loop until the condition holds (or fails the test after a while).
#define WAIT_FOR(cond) QTRY_VERIFY_WITH_TIMEOUT(cond, 20000)

} // namespace wstest
