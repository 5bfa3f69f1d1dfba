#pragma once

#include "friendly_error_view.h"

#include <QWidget>

class QStackedWidget;
class QToolButton;

namespace quendral {

// The tab logic: which tab is shown and the key of the Library list, raised on every choice
// of Library so its list is built afresh.
class AppShellState {
public:
    enum Tab { scanner = 0, library = 1 };
    int tabIndex() const { return m_tabIndex; }
    int libraryListVersion() const { return m_libraryListVersion; }
    void choose(int index)
    {
        if (index == library)
            ++m_libraryListVersion;
        m_tabIndex = index;
    }

private:
    int m_tabIndex = scanner;
    int m_libraryListVersion = 0;
};

// The two-tab frame: Scanner keeps one screen for the run; Library is rebuilt on every choice.
class AppShell : public QWidget {
    Q_OBJECT
public:
    // The Scanner screen is built once; the Library list takes the list version as its key.
    using LibraryFactory = std::function<QWidget *(int libraryListVersion)>;
    static void setScannerFactory(ScreenFactory factory);
    static void setLibraryFactory(LibraryFactory factory);

    explicit AppShell(QWidget *parent = nullptr);

    const AppShellState &state() const { return m_state; }
    void choose(int index);
    QWidget *scannerPage() const { return m_scanner; }
    QWidget *libraryPage() const { return m_library; }

Q_SIGNALS:
    void libraryBuilt(int libraryListVersion);

private:
    void updateButtons();

    AppShellState m_state;
    QStackedWidget *m_stack;
    QWidget *m_scanner;
    QWidget *m_library = nullptr;
    QToolButton *m_scannerButton;
    QToolButton *m_libraryButton;
};

} // namespace quendral
