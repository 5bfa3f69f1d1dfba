#pragma once

#include "await.h"
#include "detection/copilot_bridge.h"
#include "detection/entity_patterns.h"
#include "ocr_page_builder.h"
#include "redactions.h"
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

// A canvas state for the page: a view of the engine's store, as the workspace makes it.
inline std::unique_ptr<quendral::ManualRedactionCanvasState> wiredCanvas(quendral::CopilotBridge &bridge, int page)
{
    return std::make_unique<quendral::ManualRedactionCanvasState>(bridge.storeHandle(), page);
}

// An open document whose pages are built by OcrPageBuilder; pages can be shown on real canvas
// states as the workspace shows them.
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
        return ref;
    }

    // The toolbar's Clear page on a mounted page.
    void clearPage(int page)
    {
        canvases.at(page)->clearPage();
    }

    // What a mounted page shows black, and what export would burn in, as sorted texts.
    QStringList painted(int page) const
    {
        QStringList out;
        for (const quendral::Redaction &box : canvases.at(page)->blackouts())
            out.append(rectText(box.rect));
        out.sort();
        out.removeDuplicates();
        return out;
    }

    QStringList exported(int page) const
    {
        QStringList out;
        for (const quendral::Redaction &box : bridge.store().blackouts(page))
            out.append(rectText(box.rect));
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

    // The texts of the boxes the engine placed on the page, in order.
    QStringList placedTexts(int page) const { return textsOf(bridge.store().detected(page)); }
};
