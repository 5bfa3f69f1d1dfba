#pragma once

#include "workspace/workspace_ports.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace quendral {

// The routes above the shell: every dialog and sheet the workspace opens registers here, so a
// hand-over can close the top one by pointer.
class RouteNavigator : public Navigator {
public:
    // The route goes when it is closed or destroyed.
    void pushRoute(QWidget *route);
    bool canPop() const override;
    void popTop() override;
    void popToFirst() override;
    QWidget *top() const;

private:
    void prune() const;
    mutable QList<QPointer<QWidget>> m_routes;
};

} // namespace quendral
