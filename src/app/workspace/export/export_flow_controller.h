#pragma once

#include "services/export/export_page.h"
#include "services/export/export_service.h"
#include "services/export/redaction_log_page.h"
#include "services/redaction.h"
#include "workspace/export/export_dialogs.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quendral {

class Clock;
class LibraryService;
class Printer;
class RedactionSettings;
class Sharer;
class WorkspaceController;

enum class ExportSafety { redacted, unredactedCopy, cancel };

// The calls the export makes beyond the workspace; tests swap single ones.
struct ExportFlowServices {
    std::function<QCoro::Task<QString>(QList<ExportPage> pages, QString fileName, ExportService::Progress onProgress,
                                       bool unredactedCopy)>
        generateImagePdf;
    std::function<QCoro::Task<>(QString id, QString exportedPdfPath, bool unredactedCopy)> updateWithRedaction;
    std::function<QCoro::Task<>(QString id)> deleteOriginalAfterExport;

    // An ExportService into the documents folder (the user's when empty), and the library.
    static ExportFlowServices real(LibraryService &library, QString documentsFolder = {});
};

struct ExportFlowPorts {
    std::shared_ptr<ExportDialogs> dialogs;
    std::shared_ptr<Printer> printer; // none: printing is not available
    std::shared_ptr<Sharer> sharer;   // none: sharing fails
};

// The Export chip's two operations on the open document, without widgets: the checks and the
// page selection, the PDF, the CSV log, the library record and the hand-over (save, print,
// share). A child of the workspace it exports from.
//
// Each export captures the document generation when it starts; after every awaited dialog or
// step it stops when a reset moved it, touching nothing of the new document, and still closes
// its own progress dialog and clears the exporting flag.
class ExportFlowController : public QObject {
    Q_OBJECT
public:
    ExportFlowController(WorkspaceController &workspace, ExportFlowServices services, ExportFlowPorts ports,
                         RedactionSettings &settings, Clock &clock);

    // Fills the workspace's export hooks with this controller's operations.
    void install();

    // Never fail towards the caller.
    QCoro::Task<> _exportRedactedPdf();
    QCoro::Task<> _exportRawPdf();

    // The checks.
    QCoro::Task<bool> _confirmExportWithOcrFailures();
    // Pages (counted from 1) OCR could not read that the export can still hold.
    QList<int> _unscannedExportablePages() const;
    // (automatic, manual)
    std::pair<int, int> _appliedRedactionCounts() const;
    QCoro::Task<ExportSafety> _confirmExportSafety();
    QCoro::Task<std::optional<QList<int>>> _pickPages();

    // The run.
    QCoro::Task<std::optional<QString>> _generateCsvLog(QString fileName, QString pdfPath, QList<int> pages,
                                                        QList<ExportPage> exportPages);
    // Throws when a copy or the share fails; a reset while it waits ends it quietly. notices:
    // what the sheet tells first; offerCsvLog false where a log should exist and does not.
    QCoro::Task<> _shareOrSave(QString pdfPath, QRect anchor, std::optional<QString> csvPath = std::nullopt,
                               QStringList notices = {}, bool offerCsvLog = true, bool unredactedCopy = false);

    // The chosen pages as the export service takes them: each page with what it burns in, which
    // is also the count it must be given.
    QList<ExportPage> _exportPages(const QList<int> &pages) const;
    static QList<RedactionLogPage> _logPages(const QList<int> &pages, const QList<ExportPage> &exportPages);

private:
    // What an export captured when it started.
    struct Flow {
        QPointer<const ExportFlowController> self;
        QPointer<WorkspaceController> workspace;
        quint64 generation = 0;
        bool alive() const;
    };
    QCoro::Task<> exportRedacted();
    QCoro::Task<> exportRaw();
    // The steps both exports end with: the safety check, the page choice, the run.
    QCoro::Task<> confirmPickAndRun(Flow flow, bool full);
    QCoro::Task<> run(Flow flow, ExportSafety safety, QList<int> pages, bool full);
    QCoro::Task<> saveCopies(Flow flow, QString pdfPath, std::optional<QString> csvPath, bool unredactedCopy);
    Flow flow() const;

    QPointer<WorkspaceController> m_workspace;
    ExportFlowServices m_services;
    ExportFlowPorts m_ports;
    RedactionSettings *m_settings;
    Clock *m_clock;
};

} // namespace quendral
