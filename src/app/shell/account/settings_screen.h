#pragma once

#include "shell/account/build_settings.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QUrl;
class QVBoxLayout;

namespace quendral {

class AccountDeletionService;
class Haptics;
class RedactionSettings;
class SettingsAccountState;
class SettingsTile;
class SnackBarOverlay;

// The settings and account page: Account, Privacy, Legal & Support, About and the footer. It
// keeps nothing between builds; the Account card follows the backend client's sign-in.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        RedactionSettings *settings = nullptr;     // the process's settings when null
        AccountDeletionService *deletion = nullptr; // the process's service when null
        // Opens an address outside the program; false when nothing can open it.
        std::function<bool(const QUrl &)> openUrl;
        BuildSettings links = BuildSettings::fromBuild();
        Haptics *haptics = nullptr;
    };

    // onSignedOut runs after a sign-out or a deletion and returns the workspace to its start.
    explicit SettingsScreen(std::function<void()> onSignedOut, QWidget *parent = nullptr);
    SettingsScreen(std::function<void()> onSignedOut, Dependencies dependencies, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    // Every row of the page, in order (tests and the screenshot harness).
    QList<SettingsTile *> tiles() const;
    SettingsTile *tile(const QString &title) const;
    SnackBarOverlay *snackBars() const { return m_snackBars; }

    // Builds the page anew from the current sign-in and settings.
    void _build();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_buildSectionHeader(const QString &title, QWidget *parent);
    QWidget *_buildCard(const QList<QWidget *> &rows, QWidget *parent);
    SettingsTile *_buildTile(const QString &glyph, const QString &title, const QString &subtitle, const QColor &iconColor,
                             const QColor &titleColor, std::function<void()> onTap, bool trailing, QWidget *parent);
    QWidget *_buildPrivacySwitch(QWidget *parent);
    void _signIn();
    QCoro::Task<> _signOut();
    QCoro::Task<> _deleteAccount();
    QCoro::Task<> _setDeleteOriginal(bool value);
    void _openLink(const QString &address, const QString &title);

    std::function<void()> m_onSignedOut;
    Dependencies m_dependencies;
    SettingsAccountState *m_account;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_list = nullptr;
    SnackBarOverlay *m_snackBars;
};

} // namespace quendral
