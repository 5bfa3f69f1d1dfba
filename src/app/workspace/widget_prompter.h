#pragma once

#include "workspace/workspace_ports.h"

#include <QPointer>
#include <QWidget>

namespace quendral {

class RouteNavigator;

// Dialogs of the workspace on real widgets, each opened with open() and awaited.
class WidgetPrompter : public Prompter, public FileDialogs {
public:
    WidgetPrompter(QWidget *parent, RouteNavigator &navigator);

    QCoro::Task<bool> confirm(QString title, QString body, QString noLabel, QString yesLabel) override;
    QCoro::Task<bool> acknowledge(QString title, QString body, QString buttonLabel) override;
    QCoro::Task<QStringList> pickDocuments() override;

private:
    QPointer<QWidget> m_parent;
    RouteNavigator *m_navigator;
};

} // namespace quendral
