#pragma once

#include "shell/library/library_ports.h"

#include "workspace/workspace_ports.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

namespace quendral::library_actions {

// What the list and the viewer share of their Share and Delete actions. owner is the model
// that asked: once it is gone after a dialog, the action stops without touching its ports.
struct Context {
    QPointer<QObject> owner;
    QPointer<LibraryService> library;
    Prompter *prompter = nullptr;
    SnackBarHost *snackBars = nullptr;
};

inline const QString activeDeleteText = QStringLiteral("Close the document in the Scanner tab before deleting it.");

// Reports the exception being handled; the action it ended leaves the state as it was.
void reportCaught();

// The action, with an unexpected failure reported instead of thrown to its caller.
QCoro::Task<> reported(QCoro::Task<> action);

bool isFile(const QString &path);

// Where a share sheet points: the widget's rect, or a fixed one when it gives none.
QRect anchorOr(const std::function<QRect()> &anchor);

// Hands the redacted file over, or the original after a warning; true once the entry is
// marked shared. anchor is asked for only after the warning is answered.
QCoro::Task<bool> share(Context context, LibraryService::Entry entry, bool original, SharerFactory sharer,
                        std::function<QRect()> anchor);

// Asks, then deletes the entry with its files; refused while the Scanner tab has it open.
// True once deleted.
QCoro::Task<bool> remove(Context context, LibraryService::Entry entry);

} // namespace quendral::library_actions
