/*
 * Holds the symbol names written in the QML sources against the catalog, so that a misspelt or
 * missing symbol fails a test instead of leaving a gap on screen. A small regular-expression
 * scanner pulls the names out of QML text, and it is tested on a sample of its own before it is
 * run over the source tree. The last test looks at the catalog directly: lookups, the outline and
 * filled families, and the uniqueness of names.
 */
#include "ui/chrome/SymbolCatalog.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Symbol names a QML text asks for: the `name` of every Symbol block, and
// every `symbol:` (GlyphButton), `systemName:` (ControlButton) and `icon:`
// (SetupStepRow, the settings rows) binding.
// All string literals on such a line count, so both arms of a ternary are
// checked.
QSet<QString> symbolNamesIn(const QString& qml)
{
    static const QRegularExpression symbolBlock(QStringLiteral(R"(\bSymbol\s*\{)"));
    // The capture ends at a semicolon or a line end. In `icon: "power"; title: "Open at Login"`
    // only the icon's literal is read.
    static const QRegularExpression anywhere(QStringLiteral(R"(\b(?:symbol|systemName|icon)\s*:([^\n;]*))"));
    // The word must open the text or follow a semicolon, a brace or white space, so a dotted
    // binding such as `x.name:` does not match.
    static const QRegularExpression nameLine(QStringLiteral(R"((?:^|[;{\s])name\s*:([^\n;]*))"));
    static const QRegularExpression literal(QStringLiteral(R"re("([^"\\]+)")re"));

    QSet<QString> found;
    auto collect = [&](const QString& expression) {
        for (const auto& m : literal.globalMatch(expression))
            found.insert(m.captured(1));
    };
    // These three property names are searched in the whole text, whatever block they stand in. A
    // plain `name:` is too common for that, so it is read only inside Symbol blocks below.
    for (const auto& m : anywhere.globalMatch(qml))
        collect(m.captured(1));
    for (auto it = symbolBlock.globalMatch(qml); it.hasNext();) {
        const auto m = it.next();
        // The block's own body, up to its closing brace.
        qsizetype depth = 1;
        // The match has already taken the opening brace, hence the depth of 1. Nested braces raise
        // and lower it, and the scan stops just past the brace that brings it to 0, or at the end
        // of the text if the block is never closed.
        qsizetype end = m.capturedEnd();
        while (end < qml.size() && depth > 0) {
            if (qml[end] == u'{')
                ++depth;
            else if (qml[end] == u'}')
                --depth;
            ++end;
        }
        const QString body = qml.mid(m.capturedEnd(), end - m.capturedEnd());
        for (const auto& n : nameLine.globalMatch(body))
            collect(n.captured(1));
    }
    return found;
}

TEST(SymbolCatalog, ScannerFindsSymbolNamesInEachForm)
{
    // The objectName, the State's name and the title are decoys. The set comparison below fails if
    // one of them is picked up, as well as when a real name is missed.
    const QString qml = QStringLiteral(R"(
        Item {
            Symbol { name: "pin.fill"; size: 12 }
            Symbol {
                objectName: "not.a.symbol"
                name: playing ? "pause.fill" : "play.fill"
            }
            State { name: "hovered" }
            GlyphButton { symbol: "music.mic" }
            ControlButton { systemName: model.repeatOn ? "repeat.1" : "repeat" }
            SetupStepRow { icon: "power"; title: "Open at Login" }
        })");
    const QSet<QString> expected{QStringLiteral("pin.fill"), QStringLiteral("pause.fill"), QStringLiteral("play.fill"),
                                 QStringLiteral("music.mic"), QStringLiteral("repeat.1"), QStringLiteral("repeat"),
                                 QStringLiteral("power")};
    EXPECT_EQ(symbolNamesIn(qml), expected);
}

TEST(SymbolCatalog, EveryNameUsedInTheViewsHasAGlyph)
{
    QDirIterator files(QStringLiteral(LARKSPIN_SOURCE_DIR "/ui"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int scanned = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++scanned;
        for (const QString& name : symbolNamesIn(QString::fromUtf8(file.readAll())))
            EXPECT_TRUE(SymbolCatalog::glyph(name).has_value()) << name.toStdString() << " in " << file.fileName().toStdString();
    }
    // With a wrong directory the loop would run zero times and the test would pass without
    // checking a name.
    EXPECT_GT(scanned, 0);
}

TEST(SymbolCatalog, LooksUpGlyphAndFillVariant)
{
    const auto outline = SymbolCatalog::glyph(QStringLiteral("heart"));
    const auto filled = SymbolCatalog::glyph(QStringLiteral("heart.fill"));
    ASSERT_TRUE(outline && filled);
    // Both variants share one codepoint; the flag, and through it the font family, makes the
    // difference.
    EXPECT_EQ(outline->codepoint, filled->codepoint);
    EXPECT_FALSE(outline->filled);
    EXPECT_TRUE(filled->filled);
    // A near miss of the suffix must find nothing rather than fall back to the outline glyph.
    EXPECT_FALSE(SymbolCatalog::glyph(QStringLiteral("heart.fil")));
    EXPECT_FALSE(SymbolCatalog::glyph(QString()));

    const SymbolCatalog& catalog = SymbolCatalog::shared();
    EXPECT_EQ(catalog.family(QStringLiteral("heart.fill")), QLatin1String(SymbolCatalog::filledFamily));
    EXPECT_EQ(catalog.family(QStringLiteral("heart")), QLatin1String(SymbolCatalog::outlineFamily));
    // UCS-4 gives the whole codepoint even where UTF-16 needs two units. value(0) yields 0 for an
    // empty text instead of reading past its end.
    EXPECT_EQ(catalog.text(QStringLiteral("heart")).toUcs4().value(0), outline->codepoint);
    EXPECT_TRUE(catalog.text(QStringLiteral("no.such.symbol")).isEmpty());
    // One row per name.
    const QStringList names = SymbolCatalog::names();
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
}

} // namespace
} // namespace larkspin
