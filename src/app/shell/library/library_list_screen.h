#pragma once

#include "shell/library/library_list_model.h"
#include "shell/library/library_screen_dependencies.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace quendral {

class DocumentViewerScreen;
class LibraryDialogs;
class LibraryRowWidget;
class SnackBarOverlay;

// The page of the Library tab: every entry, newest first, or the empty state. F5 and the
// refresh button read the library again; a row opens the viewer as a full page over the
// shell (on the root's page stack) and the list is read again when it closes.
class LibraryListScreen : public QWidget {
    Q_OBJECT
public:
    explicit LibraryListScreen(LibraryScreenDependencies dependencies = {}, QWidget *parent = nullptr);
    ~LibraryListScreen() override;

    LibraryListModel &model() const { return *m_model; }
    QList<LibraryRowWidget *> rows() const;
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    SnackBarOverlay *snackBars() const { return m_snackBars; }
    // The viewer opened last, while it is open.
    DocumentViewerScreen *openViewer() const;
    bool showsEmptyState() const;

private:
    class Pages;
    void rebuild();

    LibraryScreenDependencies m_dependencies;
    std::unique_ptr<LibraryDialogs> m_dialogs;
    std::unique_ptr<Pages> m_pages;
    SnackBarOverlay *m_snackBars = nullptr;
    LibraryListModel *m_model = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QStackedWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QPointer<DocumentViewerScreen> m_viewer;
};

} // namespace quendral
