// The glyph of a source tile over the module's real QML.
#include "tests/ui/chrome/QmlSnippet.h"
#include "ui/chrome/ChromeTypes.h"

#include <QQmlEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Each row builds one tile from a QML snippet. The first names a folder icon yet must draw
// Spotify's own symbol. The other two keep the icon they name, and the last sets both flags to
// show that hovering wins over dimming.
TEST(SourceTileIconView, SpotifyDrawsItsSymbolWithoutALogoAndTheHoveredGlyphStandsOut)
{
    registerChromeTypes();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const struct {
        const char* option;
        const char* flags;
        const char* symbol;
        double opacity;
    } cases[] = {
        // No logo ships: the symbol, whatever the option names.
        {R"({source: "spotify", icon: "folder", isAvailable: true})", "", "waveform.circle", 0.9},
        {R"({source: "local_files", icon: "folder", isAvailable: true})", "dimmedByOtherHover: true", "folder", 0.55},
        {R"({source: "youtube", icon: "play.rectangle", isAvailable: false})",
         "hovered: true; dimmedByOtherHover: true", "play.rectangle", 1.0},
    };
    for (const auto& c : cases) {
        QQuickWindow window;
        // The parentheses make QML read the braces as an object literal; without them the binding
        // would be parsed as a block of statements.
        const QByteArray body = QByteArray("SourceTileIcon { option: (") + c.option + "); " + c.flags + " }";
        const std::unique_ptr<QObject> root = test::showQmlSnippet(engine, window, body, {40, 40});
        auto* icon = qobject_cast<QQuickItem*>(root.get());
        // The checks below dereference the item, so a snippet that failed to load must stop the
        // test here.
        ASSERT_NE(icon, nullptr) << c.option;
        auto* symbol = icon->findChild<QQuickItem*>(QStringLiteral("sourceTileSymbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_TRUE(symbol->isVisible()) << c.option;
        EXPECT_EQ(symbol->property("name").toString(), QString::fromLatin1(c.symbol)) << c.option;
        EXPECT_DOUBLE_EQ(icon->opacity(), c.opacity) << c.option;
        // The tile keeps its own 22 by 18 size inside the 40 by 40 area.
        EXPECT_EQ(icon->width(), 22);
        EXPECT_EQ(icon->height(), 18);
    }
}

} // namespace
} // namespace larkspin
