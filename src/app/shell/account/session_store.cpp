/*
 * Keeps the session bytes in the keyring or in memory behind one interface. Each keyring method
 * sets up a job and hands it to run(), which starts it and suspends until the job's finished
 * signal; the copied error code then becomes a ReadStatus or a bool. The memory store answers
 * without waiting.
 */
#include "session_store.h"

#include "base/latch.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace quendral {

namespace {

// Shared by the waiting coroutine and the signal handler. The handler's own reference keeps it
// alive even if the coroutine is destroyed first.
struct JobOutcome {
    Latch done;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Starts the job and waits for it; the outcome is copied out in the finished signal itself,
// since the job deletes itself right after.
QCoro::Task<std::shared_ptr<JobOutcome>> run(QKeychain::Job *job)
{
    auto outcome = std::make_shared<JobOutcome>();
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, &outcome->done, [outcome](QKeychain::Job *finished) {
        outcome->error = finished->error();
        outcome->errorString = finished->errorString();
        // Write and delete jobs fail this cast, and their data stays empty.
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            outcome->data = read->binaryData();
        // Opened last, so the waiter finds the other fields filled in.
        outcome->done.open();
    });
    // Started after the connection is made, so the finished signal cannot be missed.
    job->start();
    co_await outcome->done.wait();
    co_return outcome;
}

} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key))
{
}

QCoro::Task<SessionStore::ReadResult> KeychainSessionStore::read()
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_key);
    const auto outcome = co_await run(job);
    ReadResult result;
    if (outcome->error == QKeychain::NoError) {
        result.status = ReadStatus::Found;
        result.data = outcome->data;
    } else if (outcome->error == QKeychain::EntryNotFound) {
        // A missing entry is an ordinary answer, as on a first run, and carries no error text.
        result.status = ReadStatus::NotFound;
    } else {
        result.status = ReadStatus::Failed;
        result.error = outcome->errorString;
    }
    co_return result;
}

QCoro::Task<bool> KeychainSessionStore::write(QByteArray data)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(m_key);
    job->setBinaryData(data);
    const auto outcome = co_await run(job);
    co_return outcome->error == QKeychain::NoError;
}

QCoro::Task<bool> KeychainSessionStore::remove()
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(m_key);
    const auto outcome = co_await run(job);
    // An entry that was not there counts as removed, since the end result is the same.
    co_return outcome->error == QKeychain::NoError || outcome->error == QKeychain::EntryNotFound;
}

QCoro::Task<SessionStore::ReadResult> MemorySessionStore::read()
{
    ReadResult result;
    // The flag decides, not the size of the data: after writing empty bytes the status is still
    // Found.
    result.status = m_held ? ReadStatus::Found : ReadStatus::NotFound;
    result.data = m_data;
    co_return result;
}

QCoro::Task<bool> MemorySessionStore::write(QByteArray data)
{
    m_held = true;
    m_data = std::move(data);
    co_return true;
}

QCoro::Task<bool> MemorySessionStore::remove()
{
    m_held = false;
    // read() copies the data even when it reports NotFound, so the old bytes must go too.
    m_data.clear();
    co_return true;
}

} // namespace quendral
