#pragma once

#include "shell/library/library_actions.h"
#include "shell/library/library_ports.h"
#include "shell/library/viewer_rasteriser.h"

#include "workspace/workspace_ports.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

namespace quendral {

// The document viewer without widgets: which file is open, the page shown, the caches of
// JPEG renders, and the actions of the app bar, the toggle and the info bar. The widget
// paints it and reports where the pager settles.
class DocumentViewerModel : public QObject {
    Q_OBJECT
public:
    struct Ports {
        LibraryService *library = nullptr;
        ViewerRasteriser *rasteriser = nullptr;
        Prompter *prompter = nullptr;
        TextPrompter *textPrompter = nullptr;
        SnackBarHost *snackBars = nullptr;
        // Closes the viewer's page after a deletion.
        Navigator *navigator = nullptr;
        SharerFactory sharer;
    };

    // What a page or thumbnail box shows.
    enum class Slot { pending, image, failed };

    static inline const QString notFoundText = QStringLiteral("PDF file not found.");
    static inline const QString unopenableText = QStringLiteral("This document could not be opened.");
    static inline const QString bandText = QStringLiteral("Viewing unredacted original");
    static inline const QString activeDeleteText = library_actions::activeDeleteText;

    DocumentViewerModel(LibraryService::Entry document, Ports ports, QObject *parent = nullptr);
    ~DocumentViewerModel() override;

    // Opens the first file (not awaited), as the screen does when it opens.
    void start();

    const LibraryDocument &document() const { return *m_doc; }
    LibraryService::Entry entry() const { return m_doc; }
    int totalPages() const { return m_totalPages; }
    // Whether a page or thumbnail render is still under way.
    bool isRendering() const { return !m_pendingPages.isEmpty() || !m_pendingThumbs.isEmpty(); }
    int currentPage() const { return m_currentPage; }
    bool showingRedacted() const { return m_showingRedacted; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> error() const { return m_error; }
    bool isZoomed() const { return m_isZoomed; }
    // Raised by every load; a render of an older one lands nowhere.
    int generation() const { return m_generation; }

    // Only over pages that show; the toggle tests the file system at every call.
    bool showsToggle() const;
    bool showsBand() const { return !m_isLoading && !m_error && !m_showingRedacted; }
    QString pageLabel() const;
    // "Last sent Mar 5, 2026 3:07 PM", or empty when never sent.
    QString lastSentLine() const;
    static QString _formatDate(const QDateTime &local);

    // Renders are asked for by the widget for what it shows; each is made once per file.
    Slot pageSlot(int index) const;
    Slot thumbSlot(int index) const;
    std::optional<RenderedImage> pageImage(int index) const;
    std::optional<RenderedImage> thumbImage(int index) const;
    void requestPage(int index);
    void requestThumb(int index);
    QCoro::Task<std::optional<RenderedImage>> _renderPage(int index);
    QCoro::Task<std::optional<RenderedImage>> _renderThumb(int index);

    // Page moves ask the pager to go there (pageMoveRequested); the widget reports back.
    void _goToPage(int index);
    void _nextPage() { _goToPage(m_currentPage + 1); }
    void _prevPage() { _goToPage(m_currentPage - 1); }
    void pagerSettled(int index);
    void setZoomed(bool zoomed);
    // True when the key is one of the viewer's (consumed even when the page stays).
    bool _handleKeyEvent(int key);

    // Where a share sheet would point; the widget sets it.
    void setAnchorProvider(std::function<QRect()> anchor) { m_anchor = std::move(anchor); }
    QRect anchorRect() const;

    // Actions. Each reports an unexpected failure and leaves the state as it was.
    QCoro::Task<> _loadPdf(bool forceOriginal = false);
    QCoro::Task<> _switchToOriginal();
    QCoro::Task<> _switchToRedacted();
    QCoro::Task<> _jumpToPage();
    QCoro::Task<> _shareDocument();
    QCoro::Task<> _renameDocument();
    QCoro::Task<> _deleteDocument();

    // "3" and " 3 " give 3; anything else that is no whole number from 1 to pages, nothing.
    static std::optional<int> parsePageAnswer(const QString &answer, int pages);

Q_SIGNALS:
    void changed();
    // A file was (re)loaded: the caches are empty and the pager starts anew at currentPage().
    void fileLoaded();
    void pageRendered(int index);
    void thumbRendered(int index);
    void pageMoveRequested(int index);

private:
    QCoro::Task<> loadPdf(bool forceOriginal);
    QCoro::Task<> switchToOriginal();
    QCoro::Task<> jumpToPage();
    QCoro::Task<> shareDocument();
    QCoro::Task<> renameDocument();
    QCoro::Task<> deleteDocument();
    QCoro::Task<std::optional<RenderedImage>> render(int index, RenderKind kind);
    void closeFile();
    library_actions::Context context();

    LibraryService::Entry m_doc;
    Ports m_ports;
    QPointer<LibraryService> m_library;
    std::shared_ptr<ViewerPdf> m_pdfDocument;
    int m_totalPages = 0;
    int m_currentPage = 0;
    bool m_showingRedacted = true;
    bool m_isLoading = true;
    std::optional<QString> m_error;
    bool m_isZoomed = false;
    QHash<int, std::optional<RenderedImage>> m_pageImages;
    QHash<int, std::optional<RenderedImage>> m_thumbImages;
    QSet<int> m_pendingPages;
    QSet<int> m_pendingThumbs;
    QSet<int> m_failedPages;
    int m_generation = 0;
    std::function<QRect()> m_anchor;
};

} // namespace quendral
