#pragma once

class QStackedWidget;
class QWidget;

namespace quendral {

// Full pages stacked over the home view of a QStackedWidget (the root, or a test's stand-in):
// a page is pushed over the page it is opened from and closes itself, whatever lies above.
class PageStack {
public:
    PageStack() = delete;

    // The stack holding the page, or nullptr when it is on none.
    static QStackedWidget *of(const QWidget *page);

    // Pushes `page` on the stack that holds `from`; without one it opens as its own window.
    static void push(const QWidget *from, QWidget *page);
    // Takes the page off its stack (it is deleted later) and shows the page now on top.
    static void close(QWidget *page);
    static void closeTop(QStackedWidget *stack);
    // True while the page sits on a stack above another page: there is somewhere to go back to.
    static bool canGoBack(const QWidget *page);
    // Still on its stack (or still open as its own window).
    static bool isShown(const QWidget *page);
};

} // namespace quendral
