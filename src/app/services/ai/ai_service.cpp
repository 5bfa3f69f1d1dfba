/*
 * Brings up a local language model and uses it to pull person names out of page text. A start
 * moves the engine status from unloaded through loading to ready or error: it obtains the model
 * file, installs it in the runtime and loads it under a time limit. After that, extractNames sends
 * a page whole or in pieces and joins the replies in order. A start holds a QPointer to the
 * service, because the service can be destroyed while the start waits, and then touches no member.
 * Failures end as a status, a log entry or a shorter list of names.
 */
#include "ai_service.h"

#include "ner_prompt.h"
#include "process_runtime.h"

#include "base/checked_save.h"
#include "base/latch.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

namespace quendral {

namespace {

const QString kInitLogName = QStringLiteral("ai_init.log");
constexpr qint64 kInitLogLimit = 51200;
constexpr int kInitLogKeptLines = 50;

// The result goes into errorMessage and the logs, so it passes through scrubAddresses first.
QString failureText(const std::exception &e) { return ModelDownloader::scrubAddresses(QString::fromUtf8(e.what())); }

} // namespace

bool isWindowsArm64Host()
{
    static const bool arm64 = QSysInfo::currentCpuArchitecture() == QLatin1String("arm64");
    return arm64;
}

// Shared between the running start and the callers that joined it, so the latch lives until the
// last of them is done, even after the service has dropped its own pointer.
struct AiService::Start {
    Latch done;
};

// How one question to the model ended. It is returned rather than thrown so that extractNames can
// treat each case differently: collect, halve and ask again, stop the page, or give up.
struct AiService::PieceOutcome {
    enum class Kind { names, overflow, timedOut, failed } kind = Kind::names;
    QStringList names;
    QString failure;
};

AiService::AiService(QObject *parent) : AiService(Dependencies{}, parent) {}

AiService::AiService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_runtime(std::move(dependencies.runtime)), m_modelSource(std::move(dependencies.modelSource)),
      m_modelDirectory(std::move(dependencies.modelDirectory)), m_delay(dependencies.delay), m_clock(dependencies.clock),
      m_isArm64Host(std::move(dependencies.isArm64Host))
{
    // The directory is settled before the model source, because the default downloader is built
    // with it.
    if (m_modelDirectory.isEmpty())
        m_modelDirectory = _modelDirectory();
    if (!m_runtime)
        m_runtime = std::make_shared<ProcessRuntime>();
    if (!m_modelSource)
        m_modelSource = std::make_shared<ModelDownloader>(ModelDownloader::Settings{m_modelDirectory, {}, {}, m_delay});
    if (!m_isArm64Host)
        m_isArm64Host = isWindowsArm64Host;
}

AiService::~AiService() = default;

// The status alone is not enough: after disableInference it can still say ready while the model
// may not be used.
bool AiService::isReady() const
{
    return m_engineStatus == EngineStatus::ready && m_inferenceModel && !m_inferenceDisabled;
}

void AiService::initRuntime()
{
    try {
        m_runtime->init();
    } catch (const std::exception &e) {
        qCWarning(lcAi).noquote() << "Model runtime initialisation failed (non-fatal): " + failureText(e);
    }
}

// The error status returns at once too, so another attempt needs resetForRetry first. Whoever
// finds a start running waits for its latch and then reads the outcome from the status.
QCoro::Task<> AiService::initEngine(ProgressCallback onProgress)
{
    if (m_engineStatus == EngineStatus::ready || m_engineStatus == EngineStatus::error)
        co_return;
    if (m_initInFlight) {
        qCDebug(lcAi).noquote() << "initEngine: already in flight — joining existing attempt.";
        // A copy, because the member may be reset or replaced while this caller waits.
        auto running = m_initInFlight;
        co_await running->done.wait();
        co_return;
    }
    QPointer<AiService> self(this);
    auto start = std::make_shared<Start>();
    m_initInFlight = start;
    QString failure;
    try {
        co_await _doInitEngine(std::move(onProgress));
    } catch (const std::exception &e) {
        failure = failureText(e);
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (self) {
        // The slot may no longer be ours: a listener to changed() can call resetForRetry and
        // initEngine as soon as the status turns to error. Clearing it blindly would hide that
        // newer start and allow a third beside it.
        if (self->m_initInFlight == start)
            self->m_initInFlight.reset();
        // The start never fails its caller: an unexpected failure still ends in error.
        if (!failure.isEmpty() && self->m_engineStatus == EngineStatus::loading) {
            qCWarning(lcAi).noquote() << "initEngine: unexpected failure: " + failure;
            self->m_engineStatus = EngineStatus::error;
            self->m_errorMessage = QStringLiteral("Model failed to load: ") + failure;
            Q_EMIT self->changed();
        }
    }
    // Opened even when the service is gone or the start failed; otherwise the joined callers would
    // wait forever.
    start->done.open();
}

void AiService::resetForRetry()
{
    if (m_engineStatus != EngineStatus::error)
        return;
    m_engineStatus = EngineStatus::unloaded;
    m_downloadProgress = 0.0;
    // The failed start may not have finished unwinding. With the slot empty, the next initEngine
    // begins afresh instead of joining it.
    m_initInFlight.reset();
    Q_EMIT changed();
}

// The work of one start. Expected failures are handled here, each setting the error status and
// writing a tagged line to the start log; what escapes is caught in initEngine.
QCoro::Task<> AiService::_doInitEngine(ProgressCallback onProgress)
{
    QPointer<AiService> self(this);
    // Tested before anything is fetched, so such a machine never downloads a model it cannot run.
    if (m_isArm64Host()) {
        m_engineStatus = EngineStatus::error;
        m_errorMessage = QStringLiteral("Model not available: ARM64 Windows is not yet supported.");
        Q_EMIT changed();
        _writeInitLog(QStringLiteral("SKIP_ARM64"), QStringLiteral("ARM64 host detected; no native LiteRT-LM DLLs."));
        qCDebug(lcAi).noquote() << "ARM64 Windows detected — skipping AI model download/load.";
        co_return;
    }
    m_engineStatus = EngineStatus::loading;
    m_downloadProgress = 0.0;
    m_errorMessage.reset();
    Q_EMIT changed();

    // Handed to the model source, which may report after the service is destroyed; the guard then
    // drops the report, and the caller's callback is not run either.
    const auto progress = [self, onProgress](double value) {
        if (!self)
            return;
        self->m_downloadProgress = value;
        Q_EMIT self->changed();
        if (onProgress)
            onProgress(value);
    };
    QString modelPath;
    QString downloadFailure;
    try {
        modelPath = co_await _downloadModelFile(progress);
    } catch (const std::exception &e) {
        downloadFailure = failureText(e);
        // An empty text would pass for success at the check below, so an exception without a
        // message is given one.
        if (downloadFailure.isEmpty())
            downloadFailure = QStringLiteral("unknown failure");
    }
    if (!self)
        co_return;
    if (!downloadFailure.isEmpty()) {
        m_engineStatus = EngineStatus::error;
        m_errorMessage = QStringLiteral("Download failed: ") + downloadFailure;
        Q_EMIT changed();
        _writeInitLog(QStringLiteral("DOWNLOAD_FAILED"), downloadFailure);
        qCDebug(lcAi).noquote() << "Model download failed: " + downloadFailure;
        co_return;
    }

    // A local owner keeps the runtime alive through the wait, so halt() can still be called if the
    // service goes away during the load.
    std::shared_ptr<ModelRuntime> runtime = m_runtime;
    QString loadFailure;
    try {
        runtime->installModel(modelPath);
        qCDebug(lcAi).noquote() << "Loading model into memory (maxTokens: 2048, timeout: 240s)...";
        // An empty result means the 240 seconds ran out. The TimeoutError thrown for it lands in
        // the handler of this same function, so a time-out is reported like any other failed load.
        auto model = co_await withTimeout(runtime->activeModel(kLoadTokens), kLoadTimeout, delay());
        if (!model) {
            // A load still running would hold the process for nobody; the next request loads again.
            runtime->halt();
            throw TimeoutError(QStringLiteral("Model load timed out after 240 s."));
        }
        if (!self)
            co_return;
        m_inferenceModel = *model;
        m_engineStatus = EngineStatus::ready;
        m_errorMessage.reset();
        Q_EMIT changed();
        qCDebug(lcAi).noquote() << "Gemma engine ready.";
        co_return;
    } catch (const std::exception &e) {
        loadFailure = failureText(e);
    }
    if (!self)
        co_return;
    m_engineStatus = EngineStatus::error;
    m_errorMessage = QStringLiteral("Model failed to load: ") + loadFailure;
    Q_EMIT changed();
    _writeInitLog(QStringLiteral("LOAD_FAILED"), loadFailure);
    qCDebug(lcAi).noquote() << "Model load failed: " + loadFailure;
    // Clears a leftover partial copy; the model file itself stays in place.
    QFile::remove(QDir(m_modelDirectory).filePath(modelFileName()) + QStringLiteral(".download"));
}

QCoro::Task<QString> AiService::_downloadModelFile(ProgressCallback onProgress)
{
    // The local copy keeps the source alive while the file is being obtained, even if the service
    // is destroyed.
    auto source = m_modelSource;
    co_return co_await source->obtainModelFile(std::move(onProgress));
}

// Appends one line and then trims: once the file is past 51200 bytes and holds more than 50 lines,
// only the last 50 stay, the new one among them. Any file error simply ends the call, so logging
// cannot make a start fail.
void AiService::_writeInitLog(const QString &tag, const QString &detail) const
{
    if (!QDir().mkpath(m_modelDirectory))
        return;
    const QString path = QDir(m_modelDirectory).filePath(kInitLogName);
    const Clock &clock = m_clock ? *m_clock : Clock::system();
    const QString stamp = clock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const QString line = QStringLiteral("[%1] %2: %3\n").arg(stamp, tag, ModelDownloader::scrubAddresses(detail));
    {
        // The inner scope closes the file before it is read again and replaced.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        file.write(line.toUtf8());
        file.flush();
        if (file.size() <= kInitLogLimit)
            return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Splitting after a final newline yields an empty last entry: "a\nb\n" gives three. Left in,
    // it would take one of the 50 places and add a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() <= kInitLogKeptLines)
        return;
    // The new content replaces the old log only at commit, so the early returns below leave the
    // old log as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    // A full disk keeps the longer log rather than leaving a cut one.
    for (qsizetype i = lines.size() - kInitLogKeptLines; i < lines.size(); ++i) {
        if (!checkedsave::write(out, lines.at(i) + '\n').isEmpty())
            return;
    }
    checkedsave::commit(out);
}

// Nothing in this class clears the flag again. guardInference calls this after a failure;
// extractNames does not, so a failed page leaves the model usable for the next one.
void AiService::disableInference(const QString &why)
{
    m_inferenceDisabled = true;
    qCDebug(lcAi).noquote() << "AI inference disabled for this session: " + why;
    Q_EMIT changed();
}

QString AiService::_modelDirectory() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QCoro::Task<bool> AiService::hasModelCached()
{
    return hasModelCached(_modelDirectory(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

// Both strings are taken by value because a coroutine may run after the caller's own strings are
// gone.
QCoro::Task<bool> AiService::hasModelCached(QString modelDirectory, QString documentsDirectory)
{
    _migrateModelFromDocuments(modelDirectory, documentsDirectory);
    const QFileInfo model(QDir(modelDirectory).filePath(modelFileName()));
    co_return model.isFile() && model.size() > kModelMinimumBytes;
}

// Does nothing when a file already has the model's name, whatever its size, or when the one in the
// documents folder is below the minimum size. The original is copied, not moved, and a failure is
// only logged.
void AiService::_migrateModelFromDocuments(const QString &modelDirectory, const QString &documentsDirectory)
{
    const QString modelPath = QDir(modelDirectory).filePath(modelFileName());
    if (modelDirectory.isEmpty() || QFileInfo::exists(modelPath))
        return;
    if (documentsDirectory.isEmpty())
        return;
    const QFileInfo earlier(QDir(documentsDirectory).filePath(modelFileName()));
    if (!earlier.isFile() || earlier.size() < kModelMinimumBytes)
        return;
    QString failure;
    // Copied under a temporary name in the same folder and renamed at the end, so an interrupted
    // copy never sits under the name that hasModelCached looks for.
    const QString copyPath = modelPath + QStringLiteral(".download");
    // Each step runs only if the ones before it succeeded, and the first to fail supplies the
    // message. An old partial file has to go first because QFile::copy does not overwrite.
    if (!QDir().mkpath(modelDirectory))
        failure = QStringLiteral("could not create the model folder");
    else if (QFile::exists(copyPath) && !QFile::remove(copyPath))
        failure = QStringLiteral("could not replace the partial file");
    else if (!QFile::copy(earlier.filePath(), copyPath))
        failure = QStringLiteral("copy failed");
    else if (std::rename(QFile::encodeName(copyPath).constData(), QFile::encodeName(modelPath).constData()) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (!failure.isEmpty()) {
        qCDebug(lcAi).noquote() << "Model migration from Documents failed (non-fatal): " + failure;
        return;
    }
    qCDebug(lcAi).noquote() << "Model migrated from Documents to AppData: " + modelPath;
}

QStringList AiService::_parseNameList(const QString &reply) { return parseNameList(reply); }

// Puts one piece to the model in a new chat, so no earlier piece takes up its context. After the
// wait it uses only locals, none of the service's members.
QCoro::Task<AiService::PieceOutcome> AiService::askForNames(std::shared_ptr<RuntimeModel> model, QString piece)
{
    Delay &limit = delay();
    PieceOutcome outcome;
    try {
        ChatOptions options;
        options.maxOutputTokens = kNerOutputTokens;
        // Only the likeliest token is ever taken, which makes the same text give the same names as
        // far as the runtime allows.
        options.topK = 1;
        options.temperature = 0.0;
        options.seed = 42;
        auto chat = model->openChat(options);
        chat->addUserMessage(nerMessage(piece));
        auto reply = co_await withTimeout(chat->reply(), kNerTimeout, limit);
        if (!reply)
            outcome.kind = PieceOutcome::Kind::timedOut;
        else
            outcome.names = parseNameList(*reply);
    } catch (const ModelRuntimeError &e) {
        // Overflow is kept apart from other runtime errors because a shorter piece can cure it.
        outcome.kind = e.kind() == ModelRuntimeError::Kind::contextOverflow ? PieceOutcome::Kind::overflow
                                                                             : PieceOutcome::Kind::failed;
        outcome.failure = e.message();
    } catch (const std::exception &e) {
        outcome.kind = PieceOutcome::Kind::failed;
        outcome.failure = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

namespace {

// Cuts a page that does not fit into pieces that do: whole lines while they fit, the words of a
// line that does not fit alone. A piece that still does not fit is left for the runtime to
// reject, and then halved.
QCoro::Task<bool> fitsModel(std::shared_ptr<RuntimeModel> model, QString piece, int outputTokens)
{
    // The prompt around the piece is counted too, and room is kept for the reply: with a limit of
    // 2048 and 160 for output, the message may take up to 1888 tokens.
    const int tokens = co_await model->countTokens(QString(), nerMessage(piece));
    co_return tokens + outputTokens <= model->maxTokens();
}

// Grows one piece at a time and closes it when the next line would not fit: if A and B fit
// together but C does not join them, "A\nB" is closed and C starts the next. `open` tells a piece
// that is an empty line from no piece at all, which `current` alone could not.
QCoro::Task<QStringList> cutPage(std::shared_ptr<RuntimeModel> model, QString text, int outputTokens)
{
    QStringList pieces;
    QString current;
    bool open = false;
    const auto fits = [&model, outputTokens](const QString &candidate) { return fitsModel(model, candidate, outputTokens); };
    for (const QString &line : pageLines(text)) {
        if (open && co_await fits(current + u'\n' + line)) {
            current += u'\n' + line;
            continue;
        }
        if (open)
            pieces << current;
        open = false;
        if (co_await fits(line)) {
            current = line;
            open = true;
            continue;
        }
        // The last piece of a split line stays open, so the following line may still join it.
        for (const QString &word : lineWords(line)) {
            if (open && co_await fits(current + u' ' + word)) {
                current += u' ' + word;
                continue;
            }
            if (open)
                pieces << current;
            current = word;
            open = true;
        }
    }
    if (open)
        pieces << current;
    co_return pieces;
}

} // namespace

// Returns whatever was found before a failure or time-out, so a short or empty list does not prove
// that the page holds no more names.
QCoro::Task<QStringList> AiService::extractNames(QString pageText)
{
    if (!isReady()) {
        qCDebug(lcAi).noquote() << "Gemma not ready — skipping NER name extraction.";
        co_return QStringList();
    }
    QPointer<AiService> self(this);
    std::shared_ptr<ModelRuntime> runtime = m_runtime;
    QStringList names;
    try {
        std::shared_ptr<RuntimeModel> model = co_await runtime->activeModel(kLoadTokens);
        const int needed = co_await model->countTokens(QString(), nerMessage(pageText));
        std::deque<QString> pieces;
        if (needed + kNerOutputTokens <= model->maxTokens()) {
            pieces.push_back(pageText);
        } else {
            const QStringList cut = co_await cutPage(model, pageText, kNerOutputTokens);
            pieces.assign(cut.begin(), cut.end());
            qCDebug(lcAi).noquote() << QStringLiteral("Gemma NER: long page cut into %1 pieces.").arg(pieces.size());
        }
        // Works as a queue in reading order, with halves of a rejected piece going back to its
        // front.
        while (!pieces.empty()) {
            const QString piece = pieces.front();
            pieces.pop_front();
            const PieceOutcome outcome = co_await askForNames(model, piece);
            if (!self)
                co_return names;
            switch (outcome.kind) {
            case PieceOutcome::Kind::names:
                // Cleared only by an answer, so a time-out stays on record until a later piece
                // succeeds.
                m_lastNerTimedOut = false;
                names += outcome.names;
                break;
            case PieceOutcome::Kind::overflow: {
                // A single character cannot be halved; without this stop the same piece would be
                // asked again without end.
                if (piece.size() < 2)
                    throw ModelRuntimeError(outcome.failure);
                const auto [first, second] = halvePiece(piece);
                // The second half is pushed first so that the first ends up in front: with P2
                // waiting, a split P1 gives P1a, P1b, P2, and the names keep their order.
                pieces.push_front(second);
                pieces.push_front(first);
                break;
            }
            case PieceOutcome::Kind::timedOut:
                // Nothing may keep generating into the next page's time.
                runtime->halt();
                m_lastNerTimedOut = true;
                qCDebug(lcAi).noquote()
                    << "Gemma NER timed out on this page (120s) — skipping page, AI stays active for remaining pages.";
                co_return names;
            case PieceOutcome::Kind::failed:
                // Caught just below, where it is logged; the remaining pieces are skipped and the
                // names found so far are returned.
                throw ModelRuntimeError(outcome.failure);
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcAi).noquote() << "Gemma NER failed: " + failureText(e);
    }
    co_return names;
}

namespace {
// A QPointer turns null when its service is destroyed, so the slot never dangles.
QPointer<AiService> &globalSlot()
{
    static QPointer<AiService> slot;
    return slot;
}
} // namespace

AiService &globalAiService()
{
    QPointer<AiService> &slot = globalSlot();
    if (!slot)
        // Owned by the application object, so the service and its model process go with it,
        // before static destruction and while the event loop's objects still exist.
        slot = new AiService(QCoreApplication::instance());
    return *slot;
}

// The service installed before is neither deleted nor told. If the substitute is destroyed by its
// owner, the next globalAiService() creates a real one.
void setGlobalAiService(AiService *service)
{
    globalSlot() = service;
}

} // namespace quendral
