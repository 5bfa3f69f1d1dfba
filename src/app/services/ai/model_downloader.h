#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace quendral {

class Delay;

using ProgressCallback = std::function<void(double)>;

// The model file and what counts as one.
QString modelFileName();
constexpr qint64 kModelMinimumBytes = 1048576;

// A failure of obtaining the model file; its text names no signed address.
class ModelDownloadError : public std::runtime_error {
public:
    explicit ModelDownloadError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Where a start gets its model file from.
class ModelFileSource {
public:
    virtual ~ModelFileSource() = default;
    // The model file's path, downloaded when not there. Fails with ModelDownloadError.
    virtual QCoro::Task<QString> obtainModelFile(ProgressCallback onProgress) = 0;
};

// Downloads the model file through the signed address the backend's "get-model-url" issues:
// three attempts with back-off, resume from the partial file, size test. Every attempt uses a
// new network manager without standing headers, so no backend credential reaches the storage
// host; the signed address reaches no log and no failure text.
class ModelDownloader final : public ModelFileSource {
public:
    struct Settings {
        QString modelDirectory;
        std::chrono::milliseconds connectTimeout{30000}; // until the reply's headers arrive
        std::chrono::milliseconds idleTimeout{60000};    // no byte for this long fails the attempt
        Delay *delay = nullptr;                          // the waits between attempts (system when null)
    };

    explicit ModelDownloader(Settings settings);

    QCoro::Task<QString> obtainModelFile(ProgressCallback onProgress) override;

    QCoro::Task<QString> downloadModelFile(ProgressCallback onProgress);
    // The address to download from, for one attempt.
    static QCoro::Task<QString> fetchSignedUrl();

    // The text with every http(s) address in it replaced.
    static QString scrubAddresses(const QString &text);
    // A decoded backend reply as text (JSON compact, texts unchanged).
    static QString replyText(const QVariant &data);

private:
    Settings m_settings;
};

} // namespace quendral
