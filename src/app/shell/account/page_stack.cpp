/*
 * Finds the stacked widget a page sits on and adds or removes pages there. The lookup in of()
 * decides each path: the application root is driven through its own pushPage() and popPage(), a
 * plain stack is changed directly, and a page on no stack is treated as a window.
 */
#include "page_stack.h"

#include "shell/quendral_app.h"

#include <QStackedWidget>

namespace quendral {

QStackedWidget *PageStack::of(const QWidget *page)
{
    if (!page)
        return nullptr;
    // A stacked widget is the direct parent of its pages; the index test turns away a child that
    // is not one of them.
    auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget());
    return stack && stack->indexOf(const_cast<QWidget *>(page)) >= 0 ? stack : nullptr;
}

void PageStack::push(const QWidget *from, QWidget *page)
{
    QStackedWidget *stack = of(from);
    if (auto *root = qobject_cast<QuendralApp *>(stack)) {
        root->pushPage(page);
    } else if (stack) {
        stack->addWidget(page);
        stack->setCurrentWidget(page);
    } else {
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
    }
}

void PageStack::close(QWidget *page)
{
    QStackedWidget *stack = of(page);
    if (!stack) {
        if (page)
            page->close();
        return;
    }
    auto *root = qobject_cast<QuendralApp *>(stack);
    // popPage() takes no page, so it serves only when this page is the last one; a root page with
    // others above it is removed below.
    if (root && stack->widget(stack->count() - 1) == page) {
        root->popPage();
        return;
    }
    stack->removeWidget(page);
    page->hide();
    // Deletion waits for the event loop because the page's own click or key handler may be what
    // called close().
    page->deleteLater();
    stack->setCurrentIndex(stack->count() - 1);
}

void PageStack::closeTop(QStackedWidget *stack)
{
    // The page at index 0 stays: with a count of 1 nothing is closed.
    if (stack && stack->count() > 1)
        close(stack->widget(stack->count() - 1));
}

bool PageStack::canGoBack(const QWidget *page)
{
    const QStackedWidget *stack = of(page);
    return stack && stack->indexOf(const_cast<QWidget *>(page)) > 0;
}

bool PageStack::isShown(const QWidget *page)
{
    if (!page)
        return false;
    return of(page) != nullptr || (page->isWindow() && page->isVisible());
}

} // namespace quendral
