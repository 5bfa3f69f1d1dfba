#pragma once

#include "shell/library/library_actions.h"
#include "shell/library/library_ports.h"

#include "workspace/workspace_ports.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

namespace quendral {

// The Library list without widgets: the rows as the library holds them and the actions on
// them. Every action ends in changed(), on which the widget reads the library again.
class LibraryListModel : public QObject {
    Q_OBJECT
public:
    struct Ports {
        LibraryService *library = nullptr;
        Prompter *prompter = nullptr;
        SnackBarHost *snackBars = nullptr;
        LibraryPageStack *pages = nullptr;
        SharerFactory sharer;
    };

    // What one row shows of an entry.
    struct Row {
        QString id;
        QString title;
        QString dateLine;
        QString pageCount;
        QString chipText;
        QColor chipColour;
        // The resolved thumbnail when that file exists; empty otherwise.
        QString thumbnailPath;
    };

    static inline const QString activeDeleteText = library_actions::activeDeleteText;
    static inline const QString activeClearText =
        QStringLiteral("Close the document in the Scanner tab before clearing the library.");

    explicit LibraryListModel(Ports ports, QObject *parent = nullptr);

    QList<LibraryService::Entry> documents() const;
    Row row(const LibraryDocument &document) const;

    static QString _formatTime(QTime time);
    static QString _monthName(int month);
    // "Mar 7, 2026 • 3:05 PM" for a local time.
    static QString dateLine(const QDateTime &local);

    void setAnchorProvider(std::function<QRect()> anchor) { m_anchor = std::move(anchor); }
    QRect anchorRect() const;

    // Actions. Each reports an unexpected failure and leaves the list as it was.
    QCoro::Task<> _ensureInitialized();
    QCoro::Task<> _refresh();
    QCoro::Task<> _openDocument(LibraryService::Entry document);
    QCoro::Task<> _shareDocument(LibraryService::Entry document);
    QCoro::Task<> _deleteDocument(LibraryService::Entry document);
    QCoro::Task<> _clearAll();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> initAndRebuild();
    QCoro::Task<> shareDocument(LibraryService::Entry document);
    QCoro::Task<> deleteDocument(LibraryService::Entry document);
    QCoro::Task<> clearAll();
    void showFloating(const QString &text);
    library_actions::Context context();

    Ports m_ports;
    QPointer<LibraryService> m_library;
    std::function<QRect()> m_anchor;
};

} // namespace quendral
