/*
 * Supplies scripted fakes for prompts, snack bars, sharing, page navigation and PDF rendering. A
 * test fills answer queues, flags and per-file scripts beforehand, and the fakes record the calls
 * they get in lists it can read afterwards. The sharer and the PDF are handed out behind
 * interfaces, so they report to a shared record and to the owning rasteriser instead. Optional
 * latches hold an open or a render midway until the test lets it go on.
 */
#include "library_screen_fakes.h"

#include "services/pdf/pdf_render_exception.h"

#include <QFileInfo>

namespace quendral::test {

// Answers are used up in order, and an empty queue means no: with true queued once, the first call
// returns true and later ones false. The prompt is recorded before the queue is looked at, so
// unanswered prompts show up too.
QCoro::Task<bool> FakePrompter::confirm(QString title, QString body, QString, QString)
{
    asked << title;
    bodies << body;
    if (confirmAnswers.empty())
        co_return false;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    co_return answer;
}

QCoro::Task<bool> FakePrompter::acknowledge(QString title, QString body, QString)
{
    asked << title;
    bodies << body;
    co_return true;
}

// Adds to asked but not to bodies, so after one askText and one confirm the lists hold two and one
// entries and their indexes no longer match.
QCoro::Task<std::optional<QString>> FakePrompter::askText(QString title, QString text, QString hint, QString,
                                                          QString, bool, TextCheck)
{
    asked << title;
    initialTexts << text;
    hints << hint;
    if (textAnswers.empty())
        co_return std::nullopt;
    std::optional<QString> answer = textAnswers.front();
    textAnswers.pop_front();
    co_return answer;
}

QStringList FakeSnackBars::texts() const
{
    QStringList out;
    for (const Shown &item : shown)
        out << item.text;
    return out;
}

namespace {

class FakeSharer : public Sharer {
public:
    explicit FakeSharer(std::shared_ptr<SharerRecord> record) : m_record(std::move(record)) {}
    QCoro::Task<> share(QStringList paths, QRect) override
    {
        // Both failures come before the names are recorded, so handed holds successful shares
        // only; if both flags are set, throws wins.
        if (m_record->throws)
            throw std::runtime_error("the hand-over failed");
        if (m_record->unavailable)
            throw SharingUnavailable(QStringLiteral("No e-mail portal, file manager or folder opener took the files."));
        QStringList names;
        for (const QString &path : paths)
            names << QFileInfo(path).fileName();
        m_record->handed.append(names);
        co_return;
    }

private:
    std::shared_ptr<SharerRecord> m_record;
};

class FakePdf : public ViewerPdf {
public:
    FakePdf(FakeRasteriser *owner, QString file, int pages) : m_owner(owner), m_file(std::move(file)), m_pages(pages) {}
    int pageCount() const override { return m_pages; }
    QCoro::Task<std::optional<RenderedImage>> render(int index, RenderKind) override
    {
        // Owner and file are copied to locals because this object may be gone by the time the wait
        // ends; the rasteriser itself must outlive the render.
        FakeRasteriser *owner = m_owner;
        const QString file = m_file;
        // Recorded before the gate, so a test can see that a render has started while it is still
        // held.
        owner->renders.append({file, index});
        std::shared_ptr<Latch> gate = owner->renderGate;
        if (gate)
            co_await gate->wait();
        // Read after the gate, so a script changed during the wait takes effect. Pages without an
        // entry give an image.
        FakeRasteriser::Outcome outcome = owner->files.value(file).outcomes.value(index, FakeRasteriser::Outcome::image);
        if (outcome == FakeRasteriser::Outcome::failOnce) {
            // The script is rewritten before the throw, so the first render fails and the next
            // succeeds, even through a PDF opened anew, since the outcomes belong to the
            // rasteriser.
            owner->files[file].outcomes[index] = FakeRasteriser::Outcome::image;
            throw PdfRenderException(QStringLiteral("render failed once"));
        }
        if (outcome == FakeRasteriser::Outcome::fail)
            throw PdfRenderException(QStringLiteral("render failed"));
        if (outcome == FakeRasteriser::Outcome::none)
            co_return std::nullopt;
        co_return RenderedImage{FakeRasteriser::bytesFor(file, index), 10, 13};
    }
    void close() override { closed = true; }
    bool closed = false;

private:
    FakeRasteriser *m_owner;
    QString m_file;
    int m_pages;
};

} // namespace

SharerFactory fakeSharerFactory(std::shared_ptr<SharerRecord> record)
{
    // Each call makes a new sharer on the same record, so results survive the sharer that produced
    // them.
    return [record]() -> std::unique_ptr<Sharer> { return std::make_unique<FakeSharer>(record); };
}

QCoro::Task<> FakePageStack::showViewer(LibraryService::Entry entry)
{
    shown.append(entry);
    co_return;
}

// Gives each page its own recognisable bytes: page index 2 of a.pdf becomes "a.pdf#2".
QByteArray FakeRasteriser::bytesFor(const QString &file, int index)
{
    return (file + QLatin1Char('#') + QString::number(index)).toUtf8();
}

QCoro::Task<std::shared_ptr<ViewerPdf>> FakeRasteriser::open(QString path)
{
    const QString file = QFileInfo(path).fileName();
    opened << file;
    std::shared_ptr<Latch> gate = openGate;
    if (gate)
        co_await gate->wait();
    // The page count is fixed by this copy, while outcomes are looked up afresh at each render. A
    // file without a script gets a default Script.
    const Script script = files.value(file);
    if (script.unopenable)
        throw PdfRenderException(QStringLiteral("Cannot open \"%1\"").arg(file));
    co_return std::make_shared<FakePdf>(this, file, script.pages);
}

} // namespace quendral::test
