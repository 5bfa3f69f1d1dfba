#pragma once

#include <QCoroTask>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quendral {

enum class DialogIcon { error, warning, eyeOff };
enum class ButtonAccent { none, amber, red };

// One question of the export's checks. Escape and the window's close button answer no; a
// click outside does nothing.
struct ExportQuestion {
    QString title;
    DialogIcon icon = DialogIcon::warning;
    QString body;
    QStringList notes;  // amber, smaller, one below the other under the body
    QString footer;     // italic, last
    QString noLabel;    // empty: the dialog has the yes button only
    QString yesLabel;
    ButtonAccent yesAccent = ButtonAccent::amber;
    bool focusNo = false; // the no button holds the keyboard focus

    bool operator==(const ExportQuestion &) const = default;
};

enum class HandOverChoice { save, print, share };

// What the hand-over sheet shows; the switch changes the setting through the callback and the
// sheet redraws from includeCsvLog().
struct HandOverSheetModel {
    bool showCsvHint = false;
    std::function<bool()> includeCsvLog;
    std::function<void(bool)> setIncludeCsvLog;
    bool unredactedCopy = false; // the file holds no black-outs
    // What went wrong around the written PDF (no log, no library record), shown first.
    QStringList notices;
    // False where the log that should be there was not written: no switch offers it.
    bool offerCsvLog = true;
    // Where the export wrote its files already: the sheet says so, whatever Save and Share do.
    QString savedWhere;
};

struct SaveRequest {
    QString title;
    QString filter;        // "PDF (*.pdf)"
    QString defaultSuffix; // "pdf"
    QString proposedPath;

    bool operator==(const SaveRequest &) const = default;
};

// The modal progress dialog of one export. Neither Escape nor a click outside closes it; it
// closes when close() is called or the handle goes.
class ExportProgress {
public:
    virtual ~ExportProgress() = default;
    virtual void setText(const QString &text) = 0;
    virtual void close() = 0;
};

// The windows the export flow opens, kept behind an interface so the flow runs without them.
// Every one is opened without a nested event loop and awaited.
class ExportDialogs {
public:
    virtual ~ExportDialogs() = default;
    // True for yes; false for no or a dialog closed without an answer.
    virtual QCoro::Task<bool> ask(ExportQuestion question) = 0;
    // The page-selection sheet over `pageCount` pages, all ticked at first but the
    // `unavailable` ones, which cannot be chosen: the chosen 0-based pages in ascending order,
    // none when it was dismissed. onDeviceAi: whether the model serves detection, as its
    // notice says.
    virtual QCoro::Task<std::optional<QList<int>>> pickPages(int pageCount, QList<int> unavailable, bool onDeviceAi) = 0;
    virtual std::unique_ptr<ExportProgress> openProgress(const QString &text) = 0;
    // None when the sheet was dismissed.
    virtual QCoro::Task<std::optional<HandOverChoice>> handOver(HandOverSheetModel model) = 0;
    // The save dialog, asking before it overwrites; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(SaveRequest request) = 0;
    // Where the screen is on the desktop, for a share sheet to point at.
    virtual QRect anchor() const = 0;
};

} // namespace quendral
