/*
 * Keeps the open dialogs and sheets as a stack, the newest last. Closed routes do not report
 * themselves; they are pruned whenever the stack is used.
 */
#include "workspace/route_navigator.h"

#include <QDialog>

namespace quendral {

void RouteNavigator::prune() const
{
    m_routes.removeIf([](const QPointer<QWidget> &route) { return !route || !route->isVisible(); });
}

void RouteNavigator::pushRoute(QWidget *route)
{
    // Pruned before the append: a route registered before it is shown would otherwise be dropped
    // as hidden.
    prune();
    m_routes.append(route);
}

bool RouteNavigator::canPop() const
{
    prune();
    return !m_routes.isEmpty();
}

QWidget *RouteNavigator::top() const
{
    prune();
    return m_routes.isEmpty() ? nullptr : m_routes.last().data();
}

void RouteNavigator::popTop()
{
    QWidget *route = top();
    if (!route)
        return;
    // Removed before closing, so popToFirst() comes to an end even if a route stays open.
    m_routes.removeLast();
    // done() and not reject(): a warning that refuses Escape still closes from here.
    if (auto *dialog = qobject_cast<QDialog *>(route))
        dialog->done(QDialog::Rejected);
    else
        route->close();
}

void RouteNavigator::popToFirst()
{
    while (canPop())
        popTop();
}

} // namespace quendral
