#include "tst_glyphs.h"

#include <QApplication>
#include <QGlyphRun>
#include <QTest>
#include <QTextLayout>

namespace {

// True when Qt lays the character out with a real glyph of some installed font (its font
// fallback included); glyph 0 is the empty box drawn for a character no font has.
bool drawsAGlyph(const QString &character)
{
    QTextLayout layout(character, QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun &run : runs)
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}

} // namespace

void TestGlyphs::everySymbolTheScreensDrawHasAFont_data()
{
    QTest::addColumn<QString>("symbols");
    QTest::newRow("review reply") << QStringLiteral("✅");
    QTest::newRow("settings tiles") << QStringLiteral("ⓘ☰⚖☺⚙✦⇤⇥✉⚠✖›");
    QTest::newRow("dashboard and tabs") << QStringLiteral("⇪◈☷✦™⚙▭");
    QTest::newRow("onboarding and account pages") << QStringLiteral("⊘✎▬⊡◉✔←");
    QTest::newRow("library screens") << QStringLiteral("⋮⤴⟳‹›•–");
    QTest::newRow("workspace and export") << QStringLiteral("✕✓✎ℹ↓↗▣▤⊘✖⚠…");
}

void TestGlyphs::everySymbolTheScreensDrawHasAFont()
{
    QFETCH(QString, symbols);
    for (const QChar c : symbols)
        QVERIFY2(drawsAGlyph(QString(c)), qPrintable(QStringLiteral("no installed font draws %1 (U+%2)")
                                                          .arg(c)
                                                          .arg(c.unicode(), 4, 16, QLatin1Char('0'))));
}
