#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace quendral {

// Where the backend session survives a restart. Operations report failure rather than throw;
// the client bounds each with its time limit.
class SessionStore {
public:
    enum class ReadStatus { Found, NotFound, Failed };
    struct ReadResult {
        ReadStatus status = ReadStatus::NotFound;
        QByteArray data;
        QString error;
    };

    virtual ~SessionStore() = default;
    virtual QCoro::Task<ReadResult> read() = 0;
    virtual QCoro::Task<bool> write(QByteArray data) = 0;
    virtual QCoro::Task<bool> remove() = 0;
};

// The desktop keyring (Secret Service) through QtKeychain, one entry. Never falls back to a
// plain-text file: without a keyring the session lives in memory only.
class KeychainSessionStore final : public SessionStore {
public:
    explicit KeychainSessionStore(QString service = QStringLiteral("com.quendral.quendral"),
                                  QString key = QStringLiteral("backend-session"));
    QCoro::Task<ReadResult> read() override;
    QCoro::Task<bool> write(QByteArray data) override;
    QCoro::Task<bool> remove() override;

private:
    QString m_service;
    QString m_key;
};

// Keeps nothing across runs; for tests and for builds without a keyring.
class MemorySessionStore final : public SessionStore {
public:
    QCoro::Task<ReadResult> read() override;
    QCoro::Task<bool> write(QByteArray data) override;
    QCoro::Task<bool> remove() override;

    bool holds() const { return m_held; }
    const QByteArray &data() const { return m_data; }

private:
    bool m_held = false;
    QByteArray m_data;
};

} // namespace quendral
