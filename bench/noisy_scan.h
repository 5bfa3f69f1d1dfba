#pragma once
// A Letter page as a scanner hands it over at 300 dpi: 40 lines of 12-point text (some with a
// name, an SSN, a phone number or an e-mail address; every page's lines differ) or a dense
// page of 10-point text, turned by a fraction of a degree, slightly blurred, with paper grain
// and sensor noise, stored as a q85 JPEG. What OCR costs on such pages is what users pay;
// clean synthetic pages are cheaper.

#include "bench_jpeg.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTransform>

#include <algorithm>

// Lines of a dense page, as a filled-in form or a letter set in 10 points: 48 lines of 9 to
// 13 words each, with three values on most lines and two on the rest (130 a page): names,
// SSNs, phone numbers, e-mail addresses, dates of birth and account numbers.
inline QStringList denseScanLines(int page)
{
    static const QStringList filler{"the", "report", "of", "services", "rendered", "during", "period", "account",
                                    "summary", "balance", "payment", "received", "notes", "office", "claim"};
    static const QStringList names{"Mary Kowalczyk", "John Okafor", "Elena Petrova", "David Lindqvist",
                                   "Amira Haddad", "Thomas Brennan", "Sofia Marchetti"};
    QStringList lines;
    for (int line = 0; line < 48; ++line) {
        const int values = line % 7 < 2 ? 2 : 3;
        QStringList words;
        for (int w = 0; w < 3; ++w)
            words << filler[(page * 5 + line * 3 + w * 7) % filler.size()];
        for (int v = 0; v < values; ++v) {
            const int n = page * 131 + line * 3 + v;
            switch (n % 6) {
            case 0: words << names[n % names.size()]; break;
            case 1: words << QStringLiteral("SSN %1-%2-%3").arg(100 + n % 800).arg(10 + n % 89).arg(1000 + n % 8999); break;
            case 2: words << QStringLiteral("(555) %1-%2").arg(100 + n % 900).arg(1000 + (n * 7) % 9000); break;
            case 3: words << QStringLiteral("%1.%2@example.com").arg(QStringLiteral("jdoe"), QString::number(n)); break;
            case 4: words << QStringLiteral("born %1/%2/19%3").arg(1 + n % 12, 2, 10, QLatin1Char('0')).arg(1 + n % 28, 2, 10, QLatin1Char('0')).arg(40 + n % 60); break;
            default: words << QStringLiteral("acct %1").arg(40000000 + n * 97); break;
            }
            words << filler[(line + v) % filler.size()];
        }
        lines << words.join(u' ');
    }
    return lines;
}

// The paper as a scanner hands it over: slightly blurred, with grain, sensor noise and specks.
inline QImage asScanned(const QImage &paper, int page)
{
    // Optics: a small blur (a 3-tap box each way).
    QImage blurred = paper.copy();
    for (int y = 1; y + 1 < paper.height(); ++y) {
        const auto *above = reinterpret_cast<const QRgb *>(paper.constScanLine(y - 1));
        const auto *row = reinterpret_cast<const QRgb *>(paper.constScanLine(y));
        const auto *below = reinterpret_cast<const QRgb *>(paper.constScanLine(y + 1));
        auto *out = reinterpret_cast<QRgb *>(blurred.scanLine(y));
        for (int x = 1; x + 1 < paper.width(); ++x) {
            int sum = 0;
            for (int dx = -1; dx <= 1; ++dx)
                sum += qGray(above[x + dx]) + qGray(row[x + dx]) * 2 + qGray(below[x + dx]);
            const int v = sum / 12;
            out[x] = qRgb(v, v, std::max(0, v - 4));
        }
    }
    // Grain and sensor noise.
    quint32 seed = 2463534242u + quint32(page) * 7919u;
    for (int y = 0; y < blurred.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(blurred.scanLine(y));
        for (int x = 0; x < blurred.width(); ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            int d = int(seed % 13) - 6;
            if ((seed >> 20) % 211 == 0)
                d -= 60; // a speck of dust
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                          std::clamp(qBlue(p) + d, 0, 255));
        }
    }
    return blurred;
}

// `dense`: the page holds denseScanLines in 10 points instead of 40 sparser lines in 12.
inline QImage noisyScanImage(int page, bool dense = false)
{
    QImage paper(2550, 3300, QImage::Format_RGB32);
    paper.fill(QColor(246, 244, 238));
    static const QStringList filler{"the", "report", "of", "services", "rendered", "during", "period", "account",
                                    "summary", "balance", "payment", "received", "notes", "office", "claim"};
    {
        QPainter painter(&paper);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A slight turn, as paper lies on the glass.
        const double turn = ((page * 37) % 9 - 4) * 0.12;
        painter.translate(1275, 1650);
        painter.rotate(turn);
        painter.translate(-1275, -1650);
        painter.setPen(QColor(28, 28, 30));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(dense ? 42 : 50); // 10 or 12 points at 300 dpi
        painter.setFont(font);
        if (dense) {
            const QStringList lines = denseScanLines(page);
            for (qsizetype line = 0; line < lines.size(); ++line)
                painter.drawText(150, 200 + int(line) * 62, lines[line]);
        }
        for (int line = 0; line < (dense ? 0 : 40); ++line) {
            QStringList words;
            for (int w = 0; w < 7; ++w)
                words << filler[(page * 7 + line * 3 + w * 5) % filler.size()];
            switch ((page + line) % 8) {
            case 0: words << QStringLiteral("Subject: Mary Kowalczyk"); break;
            case 2: words << QStringLiteral("SSN %1-45-%2").arg(100 + page * 3 + line).arg(1000 + line * 7); break;
            case 4: words << QStringLiteral("call (555) 01%1-%2").arg(line % 10).arg(2000 + page); break;
            case 6: words << QStringLiteral("mail j.doe%1@example.com").arg(page); break;
            default: break;
            }
            painter.drawText(150, 220 + line * 75, words.join(u' '));
        }
    }
    return asScanned(paper, page);
}

inline QByteArray noisyScanJpeg(int page, bool dense = false)
{
    return benchJpeg(noisyScanImage(page, dense), 85);
}

// A one-page form as a scanner hands it over: a heading, labels with their values far to the
// right in 11 points, a paragraph, a table of five columns under a rule, and a signature line.
inline QImage formScanImage(int page)
{
    QImage paper(2550, 3300, QImage::Format_RGB32);
    paper.fill(QColor(246, 244, 238));
    static const QStringList labels{"Patient name:", "Date of birth:", "Member number:", "Phone:", "E-mail:",
                                    "Address:", "Policy holder:", "Group number:", "Employer:", "Physician:"};
    const QStringList values = denseScanLines(page);
    QPainter painter(&paper);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(1275, 1650);
    painter.rotate(0.25);
    painter.translate(-1275, -1650);
    painter.setPen(QColor(28, 28, 30));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(60);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(150, 230, QStringLiteral("Patient Registration and Claim Form"));
    font.setBold(false);
    font.setPixelSize(46);
    painter.setFont(font);
    int y = 380;
    for (int i = 0; i < 20; ++i, y += 70) {
        painter.drawText(150, y, labels[i % labels.size()]);
        painter.drawText(1000, y, values[i].section(u' ', 3, 5));
    }
    y += 40;
    for (int i = 20; i < 24; ++i, y += 66)
        painter.drawText(150, y, values[i]);
    y += 60;
    static const QStringList headings{"Date", "Code", "Service", "Amount", "Paid"};
    for (int c = 0; c < 5; ++c)
        painter.drawText(150 + c * 460, y, headings[c]);
    painter.drawLine(150, y + 20, 2400, y + 20);
    y += 90;
    for (int r = 0; r < 12; ++r, y += 68) {
        const int n = page * 41 + r * 7;
        painter.drawText(150, y, QStringLiteral("%1/%2/2026").arg(1 + n % 12, 2, 10, QLatin1Char('0')).arg(1 + n % 28, 2, 10, QLatin1Char('0')));
        painter.drawText(610, y, QStringLiteral("%1").arg(99200 + n % 97));
        painter.drawText(1070, y, QStringList{"office", "claim", "report", "payment"}[r % 4]);
        painter.drawText(1530, y, QStringLiteral("$%1.%2").arg(40 + n % 300).arg(10 + n % 89));
        painter.drawText(1990, y, QStringLiteral("$%1.00").arg(n % 200));
    }
    y += 80;
    painter.drawText(150, y, QStringLiteral("Signature of the patient or the policy holder"));
    painter.drawLine(1400, y, 2400, y);
    painter.end();
    return asScanned(paper, page);
}
