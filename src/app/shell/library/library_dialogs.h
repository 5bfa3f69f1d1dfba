#pragma once

#include "shell/library/library_ports.h"

#include "workspace/workspace_ports.h"

#include <QPointer>
#include <QWidget>

namespace quendral {

// The Library's dialogs, drawn over the window on a dimmed backdrop: a click on the
// backdrop, Escape or closing the window answers Cancel. Opened and awaited, never exec().
class LibraryDialogs : public Prompter, public TextPrompter {
public:
    // Dialogs cover the window that holds host.
    explicit LibraryDialogs(QWidget *host);

    QCoro::Task<bool> confirm(QString title, QString body, QString noLabel, QString yesLabel) override;
    QCoro::Task<bool> acknowledge(QString title, QString body, QString buttonLabel) override;
    QCoro::Task<std::optional<QString>> askText(QString title, QString text, QString hint, QString noLabel,
                                                QString yesLabel, bool numeric, TextCheck check) override;

private:
    QPointer<QWidget> m_host;
};

} // namespace quendral
