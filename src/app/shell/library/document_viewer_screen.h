#pragma once

#include "shell/library/document_viewer_model.h"
#include "shell/library/library_screen_dependencies.h"

#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quendral {

class LibraryDialogs;
class SnackBarOverlay;
class ThumbnailStrip;
class ViewerPager;

// One library entry on a page of its own: app bar (back, title, Send, Rename and Delete),
// the version toggle and band, the pager with its arrows, the thumbnail strip and the info
// bar. Takes the keyboard focus when shown; the keys are the model's.
class DocumentViewerScreen : public QWidget {
    Q_OBJECT
public:
    DocumentViewerScreen(LibraryService::Entry document, LibraryScreenDependencies dependencies,
                         QWidget *parent = nullptr);
    ~DocumentViewerScreen() override;

    DocumentViewerModel &model() const { return *m_model; }
    ViewerPager *pager() const { return m_pager; }
    ThumbnailStrip *strip() const { return m_strip; }
    SnackBarOverlay *snackBars() const { return m_snackBars; }
    QLabel *titleLabel() const { return m_title; }
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    // The back arrow, or the entry was deleted: the page stack closes this page.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Closer;
    void refresh();
    QWidget *buildAppBar();
    QWidget *buildToggle();
    QWidget *buildInfoBar();

    LibraryScreenDependencies m_dependencies;
    std::unique_ptr<LibraryDialogs> m_dialogs;
    std::unique_ptr<Closer> m_closer;
    SnackBarOverlay *m_snackBars = nullptr;
    DocumentViewerModel *m_model = nullptr;
    QLabel *m_title = nullptr;
    QMenu *m_menu = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_toggle = nullptr;
    QPushButton *m_redactedButton = nullptr;
    QPushButton *m_originalButton = nullptr;
    QLabel *m_band = nullptr;
    ViewerPager *m_pager = nullptr;
    ThumbnailStrip *m_strip = nullptr;
    QPushButton *m_pageButton = nullptr;
    QLabel *m_lastSent = nullptr;
};

} // namespace quendral
