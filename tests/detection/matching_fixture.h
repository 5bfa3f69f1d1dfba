#pragma once

#include "await.h"
#include "detection/copilot_bridge.h"
#include "detection/entity_patterns.h"
#include "ocr_page_builder.h"
#include "services/settings/redaction_settings.h"
#include "test_pages.h"
#include "workspace/canvas/manual_redaction_canvas_state.h"

#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>

// Keeps the tests' redaction style out of the user's preferences.
inline void useTestPreferences()
{
    QStandardPaths::setTestModeEnabled(true);
}

inline void setStyle(quendral::RedactionStyle style)
{
    quendral::test::await(quendral::RedactionSettings::instance().setStyle(style));
}

inline const QRegularExpression &entityPattern(const QString &type)
{
    return *quendral::_entityPatterns().value(type);
}

// Lines 40 pixels apart from the top, or the first ones centred at the given heights.
inline OcrPageBuilder linesPage(const QStringList &lines, const QList<double> &centres = {})
{
    OcrPageBuilder page;
    double y = 10;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        page.line(lines[i], i < centres.size() ? centres[i] - 10 : y);
        y += 40;
    }
    return page;
}

// Hands the pages' words, lines and texts to the engine as opening a document does.
inline void loadPages(quendral::CopilotBridge &bridge, const QList<OcrPageBuilder> &pages)
{
    QList<QList<quendral::OcrElement>> words;
    QList<QList<quendral::OcrElement>> lines;
    QStringList texts;
    for (const OcrPageBuilder &page : pages) {
        words.append(page.words);
        lines.append(page.lines);
        QStringList lineTexts;
        for (const quendral::OcrElement &line : page.lines)
            lineTexts.append(line.text);
        texts.append(lineTexts.join(u'\n'));
    }
    bridge.setPages(quendral::test::pagesOf(texts, words, lines));
}

// A canvas state for the page with the bars the engine kept for it; giving the engine its key
// binds it to the store, as the workspace does.
inline std::unique_ptr<quendral::ManualRedactionCanvasState> wiredCanvas(quendral::CopilotBridge &bridge, int page)
{
    auto state = std::make_unique<quendral::ManualRedactionCanvasState>(page, bridge.consumePendingRects(page));
    return state;
}

// An open document whose pages are built by OcrPageBuilder; pages can be mounted on real
// canvas states wired to the engine as the workspace wires them.
struct MatchingDoc {
    quendral::CopilotBridge bridge{nullptr};
    QList<OcrPageBuilder> pages;
    std::map<int, std::unique_ptr<quendral::ManualRedactionCanvasState>> canvases;

    explicit MatchingDoc(QList<OcrPageBuilder> builtPages = {}) { load(std::move(builtPages)); }

    void load(QList<OcrPageBuilder> builtPages)
    {
        pages = std::move(builtPages);
        loadPages(bridge, pages);
    }

    quendral::ManualRedactionCanvasState &mount(int page)
    {
        auto state = wiredCanvas(bridge, page);
        quendral::ManualRedactionCanvasState &ref = *state;
        canvases[page] = std::move(state);
        QList<quendral::CanvasKey> keys;
        const int count = std::max(int(pages.size()), canvases.rbegin()->first + 1);
        for (int p = 0; p < count; ++p)
            keys.append(canvases.count(p) ? canvases[p].get() : nullptr);
        bridge.setCanvasKeys(keys);
        return ref;
    }

    // The toolbar's Clear page on a mounted page.
    void clearPage(int page)
    {
        canvases.at(page)->clearAll();
        canvases.at(page)->disableAllAiRects();
        bridge.clearExportRectsForPage(page);
    }

    // What a mounted page shows black, and what export would burn in, as sorted texts.
    QStringList painted(int page) const
    {
        const quendral::ManualRedactionCanvasState &c = *canvases.at(page);
        QStringList out;
        for (int i = 0; i < c.aiRects().size(); ++i) {
            if (c.isAiEnabledAt(i) && !c.isAiRemovedAt(i))
                out.append(rectText(c.aiRects()[i]));
        }
        out.sort();
        out.removeDuplicates();
        return out;
    }

    QStringList exported(int page) const
    {
        QStringList out;
        for (const quendral::PageRect &r : bridge.getExportRects(page).rects)
            out.append(rectText(r));
        out.sort();
        out.removeDuplicates();
        return out;
    }

    // The texts of the words (or lines) with that box on any page; "?" for an unknown box.
    QString rectText(const quendral::PageRect &r) const
    {
        for (const OcrPageBuilder &page : pages) {
            for (const quendral::OcrElement &w : page.words) {
                if (w.rect == r)
                    return w.text;
            }
            for (const quendral::OcrElement &l : page.lines) {
                if (l.rect == r)
                    return QStringLiteral("line:") + l.text;
            }
        }
        return QStringLiteral("?");
    }

    // The labels of what the page has pending, handed over (and so taken out) in order.
    QStringList takePending(int page) { return bridge.consumePendingRects(page).labels; }
};
