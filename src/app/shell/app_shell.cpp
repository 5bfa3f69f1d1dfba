/*
 * Shows two tabs in a stack above a bar of two buttons. Pages come from static factories; a
 * missing one gives a blank dark page. Button clicks and a newly pending file both go through
 * choose(), which updates the state, switches the stack and then brings the buttons in line. The
 * Scanner factory is read in the constructor, so it must be set before the shell is made, while
 * the Library factory is read at each choice of Library.
 */
#include "app_shell.h"

#include "app_theme.h"

#include "services/pending_file_path.h"

#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendral {

namespace {

// Held in a function-local static, so it exists on first use whatever the order of static
// initialisation.
ScreenFactory &scannerFactory()
{
    static ScreenFactory factory;
    return factory;
}

AppShell::LibraryFactory &libraryFactory()
{
    static AppShell::LibraryFactory factory;
    return factory;
}

QWidget *blankPage()
{
    auto *page = new QWidget;
    theme::applyDark(page);
    return page;
}

// The checked background is the primary colour at alpha 70 of 255, about 27 per cent. It is
// written as #AARRGGBB, since the plain name() would drop the alpha.
QToolButton *tabButton(const QString &glyph, const QString &label, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(glyph + QLatin1Char('\n') + label);
    button->setAccessibleName(label);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button->setMinimumHeight(56);
    // A style sheet with "border: none" drops the focus frame: the ring is drawn here instead.
    button->setStyleSheet(QStringLiteral("QToolButton { color: #c8c8d0; border: none; padding: 6px; }"
                                         "QToolButton:checked { color: white; background: %1; border-radius: 14px; }"
                                         "QToolButton:focus { border: 2px solid %2; border-radius: 14px; }")
                              .arg(QColor(theme::primary.red(), theme::primary.green(), theme::primary.blue(), 70)
                                       .name(QColor::HexArgb),
                                   theme::primary.name()));
    return button;
}

} // namespace

void AppShell::setScannerFactory(ScreenFactory factory)
{
    scannerFactory() = std::move(factory);
}

void AppShell::setLibraryFactory(LibraryFactory factory)
{
    libraryFactory() = std::move(factory);
}

AppShell::AppShell(QWidget *parent) : QWidget(parent)
{
    theme::applyDark(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);

    // A file handed over (a second start, "Open with") opens in the Scanner tab, which comes to
    // the front to show it or say why it cannot. Heard before the Scanner's workspace is built,
    // which takes the path and clears it as it hears of it.
    connect(&pendingFilePath(), &PendingFilePath::changed, this, [this] {
        // A change that leaves no path is ignored, so clearing it does not switch tabs.
        if (pendingFilePath().value() && m_state.tabIndex() != AppShellState::scanner)
            choose(AppShellState::scanner);
    });

    const ScreenFactory &factory = scannerFactory();
    m_scanner = factory ? buildGuarded(factory) : blankPage();
    m_stack->addWidget(m_scanner);

    auto *bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, theme::navigation);
    bar->setPalette(palette);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 6);
    m_scannerButton = tabButton(QStringLiteral("◈"), QStringLiteral("Scanner"), bar);
    m_libraryButton = tabButton(QStringLiteral("▭"), QStringLiteral("Library"), bar);
    barLayout->addWidget(m_scannerButton);
    barLayout->addWidget(m_libraryButton);
    layout->addWidget(bar);
    connect(m_scannerButton, &QToolButton::clicked, this, [this] { choose(AppShellState::scanner); });
    connect(m_libraryButton, &QToolButton::clicked, this, [this] { choose(AppShellState::library); });
    updateButtons();
}

void AppShell::choose(int index)
{
    // The state goes first because the version read below must already be raised: the first choice
    // of Library gives 1, the second 2, while choosing Scanner leaves it alone.
    m_state.choose(index);
    if (index == AppShellState::library) {
        const int version = m_state.libraryListVersion();
        const LibraryFactory &factory = libraryFactory();
        QWidget *fresh = factory ? buildGuarded([&factory, version] { return factory(version); }) : blankPage();
        if (m_library) {
            m_stack->removeWidget(m_library);
            // Deleted later rather than at once, as the choice may come from code still running in
            // the old page.
            m_library->deleteLater();
        }
        m_library = fresh;
        m_stack->addWidget(m_library);
        m_stack->setCurrentWidget(m_library);
        Q_EMIT libraryBuilt(version);
    } else {
        m_stack->setCurrentWidget(m_scanner);
    }
    updateButtons();
}

void AppShell::updateButtons()
{
    // A checkable button flips itself when clicked, so clicking Scanner while it is in front would
    // uncheck it; setting both from the state puts that right.
    m_scannerButton->setChecked(m_state.tabIndex() == AppShellState::scanner);
    m_libraryButton->setChecked(m_state.tabIndex() == AppShellState::library);
}

} // namespace quendral
