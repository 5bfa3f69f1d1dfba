#pragma once

#include "services/library/library_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quendral {

class Sharer;

// Why a typed answer cannot be taken (the text trimmed); none when it can.
using TextCheck = std::function<std::optional<QString>(const QString &text)>;

// A line of text asked for in a dialog. No answer when cancelled, dismissed or closed. An answer
// that `check` refuses keeps the dialog open, with the reason and the text as typed.
class TextPrompter {
public:
    virtual ~TextPrompter() = default;
    virtual QCoro::Task<std::optional<QString>> askText(QString title, QString text, QString hint, QString noLabel,
                                                        QString yesLabel, bool numeric, TextCheck check) = 0;
};

// A made hand-over per share, kept by the action that uses it until the hand-over closes.
using SharerFactory = std::function<std::unique_ptr<Sharer>()>;

// Full pages over the shell. The viewer's model closes its own page through a Navigator.
class LibraryPageStack {
public:
    virtual ~LibraryPageStack() = default;
    // Shows the viewer of the entry; completes when that page has closed.
    virtual QCoro::Task<> showViewer(LibraryService::Entry entry) = 0;
};

} // namespace quendral
