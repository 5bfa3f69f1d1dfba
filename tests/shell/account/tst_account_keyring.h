#pragma once

#include <QObject>

// Against a private, unlocked desktop keyring (run through keyring_session.sh).
class KeyringTest : public QObject {
    Q_OBJECT
private slots:
    void signInStoresOneEntryAndNoPreference();
    void storedEntryAtStart_data();
    void storedEntryAtStart();
};

// Without a usable keyring: no desktop bus, or a locked collection.
class NoKeyringTest : public QObject {
    Q_OBJECT
private slots:
    void signInWorksInMemoryOnly();
};
