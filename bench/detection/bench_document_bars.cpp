// What "Redact all PII" blacks out on documents of one's own: each file given is opened in the
// workspace as the program opens it (PDFs drawn or read, images scanned by the real Tesseract
// engine), redacted, and every active black-out is printed with its page, category and text,
// then whether the export would name a page as possibly not fully read. For comparing two
// builds on the same files by eye or by diff.
// Run: build/bench/detection/bench_document_bars FILE...   (or @LIST, a file of paths, one a line)
//
// Not a Google Benchmark: the output is what was found, not a timing.

#include "../workspace/workspace_rig.h"

#include "detection/copilot_bridge.h"
#include "detection/intent_parser.h"
#include "detection/redaction_store.h"
#include "quiet_bench.h"
#include "workspace/page_doubts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <QCoroTask>

#include <cstdio>

using namespace quendral;
using namespace quendral::bench;

namespace {

QCoro::Task<void> printBars(const QString &workDir, const QString &path)
{
    WorkspaceRig rig(workDir, path);
    co_await rig.controller->_openFileAtPath(path);
    co_await rig.controller->_runAiShield();
    co_await rig.controller->bridge().executeIntent(*parseRedactionIntent(QStringLiteral("Redact all PII")));
    const QString name = QFileInfo(path).fileName();
    const int pages = rig.controller->pageCount();
    int bars = 0;
    for (int page = 0; page < pages; ++page) {
        for (const Redaction &r : rig.controller->bridge().store().blackouts(page)) {
            if (!r.isActive())
                continue;
            ++bars;
            std::printf("%s\tp%d\t%s\t%s\n", qPrintable(name), page + 1, qPrintable(r.category),
                        qPrintable(r.text.simplified()));
        }
    }
    std::printf("%s\t-\tbars %d, pages %d, doubted %s\n", qPrintable(name), bars, pages,
                rig.controller->pageDoubts().isEmpty() ? "no" : "yes");
    std::fflush(stdout);
}

QStringList pathsOf(int argc, char **argv)
{
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(u'@')) {
            paths.append(arg);
            continue;
        }
        QFile list(arg.mid(1));
        if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
            for (const QByteArray &line : list.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    paths.append(QString::fromLocal8Bit(line.trimmed()));
        }
    }
    return paths;
}

} // namespace

int main(int argc, char **argv)
{
    quendral::bench::prepareQuietBench(argv);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList paths = pathsOf(argc, argv);
    for (qsizetype i = 0; i < paths.size(); ++i)
        QCoro::waitFor(printBars(dir.filePath(QStringLiteral("run-%1").arg(i + 1)), paths.at(i)));
    return 0;
}
