/*
 * Shows the export's questions, sheets, progress and save dialog over the workspace screen, and
 * turns the way each one closes into a plain result. The methods that wait share one path: build
 * the window, register it with the navigator, open it, then suspend until its finishing code
 * arrives. A choice travels in that code or in a shared value filled by a signal, so it can be
 * read after the window has gone. Once the screen no longer exists, nothing is shown and these
 * methods answer as they do for a dismissal.
 */
#include "workspace/export/widget_export_dialogs.h"

#include "workspace/export/bottom_sheet.h"
#include "workspace/export/export_progress_dialog.h"
#include "workspace/export/export_question_dialog.h"
#include "workspace/export/hand_over_sheet.h"
#include "workspace/export/page_selection_sheet.h"
#include "workspace/route_navigator.h"

#include "base/signal_wait.h"

#include <QFileDialog>
#include <QFileInfo>

namespace quendral {

namespace {

// A handle whose lifetime bounds the dialog's: destroying it closes the dialog. The pointer turns
// null by itself if the dialog is destroyed first, and then both calls do nothing.
class WidgetProgress final : public ExportProgress {
public:
    explicit WidgetProgress(ExportProgressDialog *dialog) : m_dialog(dialog) {}
    ~WidgetProgress() override { close(); }

    void setText(const QString &text) override
    {
        if (m_dialog)
            m_dialog->setText(text);
    }
    void close() override
    {
        if (m_dialog)
            m_dialog->done(QDialog::Rejected);
        // Cleared so that the destructor, running after an explicit close, does not finish the
        // dialog a second time.
        m_dialog = nullptr;
    }

private:
    QPointer<ExportProgressDialog> m_dialog;
};

// Opens the sheet as a route and waits for its result; the sheet goes afterwards.
QCoro::Task<int> showSheet(QPointer<BottomSheet> sheet, RouteNavigator &navigator)
{
    navigator.pushRoute(sheet);
    sheet->open();
    QCoro::Task<int> closing = finishedCode(sheet.data(), BottomSheet::dismissed);
    const int result = co_await std::move(closing);
    // The sheet can be destroyed during the wait, so the guarded pointer is tested again before it
    // is used.
    if (sheet)
        sheet->deleteLater();
    co_return result;
}

} // namespace

WidgetExportDialogs::WidgetExportDialogs(QWidget *screen, RouteNavigator &navigator)
    : m_screen(screen), m_navigator(&navigator)
{
}

QCoro::Task<bool> WidgetExportDialogs::ask(ExportQuestion question)
{
    if (!m_screen)
        co_return false;
    QPointer<ExportQuestionDialog> dialog = new ExportQuestionDialog(question, m_screen);
    m_navigator->pushRoute(dialog);
    dialog->open();
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    // Only Accepted counts as yes; every other code is a no.
    co_return co_await std::move(closing) == QDialog::Accepted;
}

QCoro::Task<std::optional<QList<int>>> WidgetExportDialogs::pickPages(int pageCount, QList<int> unavailable, bool onDeviceAi)
{
    if (!m_screen)
        co_return std::nullopt;
    auto *content = new PageSelectionSheet(pageCount, std::move(unavailable), onDeviceAi);
    // The sheet finishes with a plain int, so the page list travels beside it. The handler and
    // this coroutine share the list, which therefore outlives the sheet.
    auto chosen = std::make_shared<QList<int>>();
    QPointer<BottomSheet> sheet = new BottomSheet(m_screen, content, 0.75);
    sheet->setObjectName(QStringLiteral("pageSelectionSheet"));
    // The sheet is the connection's context, so the connection ends with it and the raw pointer is
    // not used afterwards.
    QObject::connect(content, &PageSelectionSheet::continued, sheet, [chosen, s = sheet.data()](const QList<int> &pages) {
        *chosen = pages;
        s->finish(1);
    });
    QCoro::Task<int> showing = showSheet(sheet, *m_navigator);
    const int result = co_await std::move(showing);
    // The code is compared with the dismissed value alone. A dismissal gives no value, which
    // differs from a value that holds an empty list.
    if (result == BottomSheet::dismissed)
        co_return std::nullopt;
    co_return *chosen;
}

std::unique_ptr<ExportProgress> WidgetExportDialogs::openProgress(const QString &text)
{
    // A handle without a dialog accepts every call, so the caller need not test for a missing
    // screen.
    if (!m_screen)
        return std::make_unique<WidgetProgress>(nullptr);
    auto *dialog = new ExportProgressDialog(text, m_screen);
    m_navigator->pushRoute(dialog);
    dialog->open();
    return std::make_unique<WidgetProgress>(dialog);
}

QCoro::Task<std::optional<HandOverChoice>> WidgetExportDialogs::handOver(HandOverSheetModel model)
{
    if (!m_screen)
        co_return std::nullopt;
    auto *content = new HandOverSheet(std::move(model));
    QPointer<BottomSheet> sheet = new BottomSheet(m_screen, content, 0.9, BottomSheet::Overflow::scrollWhole);
    sheet->setObjectName(QStringLiteral("handOverSheet"));
    // The choice itself is the finishing code and is cast back below. No HandOverChoice may equal
    // BottomSheet::dismissed, or picking it would read as a dismissal.
    QObject::connect(content, &HandOverSheet::chosen, sheet,
                     [s = sheet.data()](HandOverChoice choice) { s->finish(int(choice)); });
    QCoro::Task<int> showing = showSheet(sheet, *m_navigator);
    const int result = co_await std::move(showing);
    if (result == BottomSheet::dismissed)
        co_return std::nullopt;
    co_return HandOverChoice(result);
}

QCoro::Task<std::optional<QString>> WidgetExportDialogs::saveFile(SaveRequest request)
{
    if (!m_screen)
        co_return std::nullopt;
    QPointer<QFileDialog> dialog = new QFileDialog(m_screen, request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(request.filter);
    dialog->setDefaultSuffix(request.defaultSuffix);
    // The proposed path is split in two: /home/u/out.pdf opens the folder /home/u with out.pdf
    // filled in as the name.
    dialog->setDirectory(QFileInfo(request.proposedPath).absolutePath());
    dialog->selectFile(QFileInfo(request.proposedPath).fileName());
    // Read before the dialog can go: the coroutine resumes later, through the event loop.
    auto selected = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [selected](const QString &path) { *selected = path; });
    m_navigator->pushRoute(dialog);
    dialog->open();
    QCoro::Task<int> closing = finishedCode(dialog.data(), QDialog::Rejected);
    const int result = co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted || selected->isEmpty())
        co_return std::nullopt;
    co_return *selected;
}

QRect WidgetExportDialogs::anchor() const
{
    // A screen that is gone, hidden or without area has no useful place to point at, so a fixed
    // rectangle stands in and the result is never empty.
    if (!m_screen || m_screen->size().isEmpty() || !m_screen->isVisible())
        return QRect(QPoint(100, 100), QSize(200, 200));
    return QRect(m_screen->mapToGlobal(QPoint(0, 0)), m_screen->size());
}

} // namespace quendral
