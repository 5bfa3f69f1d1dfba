#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// The e-mail portal as the test plays it: reads each attached file through its descriptor.
class FakeEmailPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Email")
public:
    enum class Handle { Expected, OwnPath, None };

    explicit FakeEmailPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}

    Handle handle = Handle::Expected;
    bool answerAtOnce = true;
    uint response = 0;

    int calls = 0;
    QList<QByteArray> contents;
    QList<int> accessModes;
    QString requestPath;

    // Sends the Request's Response for the last call.
    void answer(uint code);

public Q_SLOTS:
    QDBusObjectPath ComposeEmail(const QString &parentWindow, const QVariantMap &options, const QDBusMessage &message);

private:
    QDBusConnection m_bus;
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId);
};

// Catches QDesktopServices::openUrl for file URLs.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};
