#pragma once

#include "shell/library/document_viewer_model.h"
#include "shell/library/library_list_model.h"
#include "shell/library/viewer_rasteriser.h"

#include "base/latch.h"
#include "workspace/export/sharer.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <deque>
#include <memory>

namespace quendral::test {

// Answers dialogs from queues; an empty queue answers Cancel.
class FakePrompter : public Prompter, public TextPrompter {
public:
    std::deque<bool> confirmAnswers;
    std::deque<std::optional<QString>> textAnswers;
    QStringList asked;      // titles in order
    QStringList bodies;
    QStringList initialTexts;
    QStringList hints;

    QCoro::Task<bool> confirm(QString title, QString body, QString noLabel, QString yesLabel) override;
    QCoro::Task<bool> acknowledge(QString title, QString body, QString buttonLabel) override;
    QCoro::Task<std::optional<QString>> askText(QString title, QString text, QString hint, QString noLabel,
                                                QString yesLabel, bool numeric, TextCheck check) override;
};

class FakeSnackBars : public SnackBarHost {
public:
    struct Shown {
        QString text;
        std::chrono::milliseconds duration;
        bool floating;
    };
    QList<Shown> shown;
    int clears = 0;
    void showSnackBar(const QString &text, std::chrono::milliseconds duration, bool floating) override
    {
        shown.append({text, duration, floating});
    }
    void clearSnackBars() override { ++clears; }
    QStringList texts() const;
};

class FakeNavigator : public Navigator {
public:
    int pops = 0;
    bool canPop() const override { return true; }
    void popTop() override { ++pops; }
    void popToFirst() override { ++pops; }
};

// What every hand-over made by the factory did.
struct SharerRecord {
    QList<QStringList> handed;
    bool throws = false;
    bool unavailable = false; // nothing on the desktop takes files
};
SharerFactory fakeSharerFactory(std::shared_ptr<SharerRecord> record);

class FakePageStack : public LibraryPageStack {
public:
    QList<LibraryService::Entry> shown;
    QCoro::Task<> showViewer(LibraryService::Entry entry) override;
};

// A rasteriser whose files and renders the test scripts. A render's bytes name the file and
// the page, so a render landing in the wrong file's cache shows.
class FakeRasteriser : public ViewerRasteriser {
public:
    enum class Outcome { image, none, fail, failOnce };
    struct Script {
        int pages = 3;
        bool unopenable = false;
        QHash<int, Outcome> outcomes; // page index -> outcome; image when absent
    };
    // By file name (original.pdf, redacted.pdf).
    QHash<QString, Script> files;
    QStringList opened;
    QList<std::pair<QString, int>> renders;
    // When set, opens and renders wait until it opens.
    std::shared_ptr<Latch> openGate;
    std::shared_ptr<Latch> renderGate;

    QCoro::Task<std::shared_ptr<ViewerPdf>> open(QString path) override;
    static QByteArray bytesFor(const QString &file, int index);
};

} // namespace quendral::test
