#pragma once
// Synthetic recognised pages for the "Redact all PII" benchmarks: about 50 lines of text with
// personal data of every kind, plain or as dense as a filled form.

#include "../tests/detection/ocr_page_builder.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <vector>

namespace quendral::bench {

struct Page {
    OcrPageBuilder ocr;
    QString text;
};

inline void addLine(Page &page, const QString &text, double y)
{
    page.ocr.line(text, y);
    page.text += (page.text.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

inline QString digits(QRandomGenerator &rng, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + char16_t(rng.bounded(10)));
    return s;
}

// About 50 lines of about 10 words, with personal data on a fifth of them; dense, with two
// tries for a value on every line, as on a filled form (about 135 black-outs a page).
inline Page makePage(QRandomGenerator &rng, int pageIndex, bool dense)
{
    static const QStringList vocabulary = QStringLiteral(
        "the report of services rendered during period account summary invoice total balance due payment "
        "received thank you for your business please review following items carefully notes remarks "
        "department office claim reference amount paid adjustment description quantity unit price")
                                              .split(u' ');
    Page page;
    double y = 40;
    if (pageIndex % 5 == 0)
        addLine(page, QStringLiteral("SSN records total: %1").arg(4 + rng.bounded(4)), y), y += 30;
    for (int l = 0; l < 50; ++l, y += 30) {
        QStringList words;
        for (int w = 0; w < 9; ++w)
            words.append(vocabulary.at(int(rng.bounded(int(vocabulary.size())))));
        for (int draw = 0; draw < (dense ? 2 : 1); ++draw) {
            switch (rng.bounded(dense ? 11 : 20)) {
            case 0: words.append(QStringLiteral("SSN %1-%2-%3").arg(digits(rng, 3), digits(rng, 2), digits(rng, 4))); break;
            case 1: words.append(QStringLiteral("SSN %1 %2 %3").arg(digits(rng, 3), digits(rng, 2), digits(rng, 4))); break;
            case 2: words.append(QStringLiteral("call (%1) %2-%3").arg(digits(rng, 3), digits(rng, 3), digits(rng, 4))); break;
            case 3: words.append(QStringLiteral("mail j.doe%1@example.com").arg(digits(rng, 2))); break;
            case 4: words.append(QStringLiteral("DOB: 0%1/1%2/19%3").arg(1 + rng.bounded(9)).arg(rng.bounded(10)).arg(digits(rng, 2))); break;
            case 5: words.append(QStringLiteral("%1 Main Street, Springfield, IL 6%2").arg(digits(rng, 4), digits(rng, 4))); break;
            case 6: words = QStringList{QStringLiteral("Account No. %1-%2").arg(digits(rng, 3), digits(rng, 3))}; break;
            case 7: words = QStringList{QStringLiteral("Driver's License: D%1").arg(digits(rng, 7))}; break;
            case 8: // an SSN broken over two lines
                words.append(QStringLiteral("SSN %1-%2-").arg(digits(rng, 3), digits(rng, 2)));
                addLine(page, words.join(u' '), y);
                y += 30;
                words = QStringList{digits(rng, 4), QStringLiteral("on file")};
                break;
            default: break;
            }
        }
        addLine(page, words.join(u' '), y);
    }
    if (pageIndex == 7) {
        QStringList longLine;
        for (int w = 0; w < 400; ++w)
            longLine.append(vocabulary.at(w % int(vocabulary.size())));
        addLine(page, longLine.join(u' '), y);
    }
    return page;
}

inline std::vector<Page> makeDocument(int pages, bool dense)
{
    QRandomGenerator rng(20261215);
    std::vector<Page> out;
    for (int p = 0; p < pages; ++p)
        out.push_back(makePage(rng, p, dense));
    return out;
}

} // namespace quendral::bench
