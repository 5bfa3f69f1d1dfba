#pragma once

#include <QCoroTask>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace quendral {

// "Sign Out" / "Are you sure you want to sign out?": true only for the red "Sign Out". Escape
// and the window's close button count as no.
QCoro::Task<bool> askSignOut(QWidget *parent);

// The deletion dialog: it closes only through its buttons, and "Delete Forever" is enabled
// only while the field holds exactly "DELETE".
class AccountDeletionDialog : public QDialog {
    Q_OBJECT
public:
    explicit AccountDeletionDialog(QWidget *parent);
    QLineEdit *confirmation() const { return m_confirmation; }
    QPushButton *deleteButton() const { return m_delete; }
    // Escape and the window's close button do nothing.
    void reject() override {}

private:
    QLineEdit *m_confirmation;
    QPushButton *m_delete;
};

// True when the user confirmed the deletion.
QCoro::Task<bool> askAccountDeletion(QWidget *parent);

// A dialog holding only a progress indicator, which the user cannot close; opened, not awaited.
QDialog *openProgressDialog(QWidget *parent);

} // namespace quendral
