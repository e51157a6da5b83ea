// The walk that finds every text a user can read in a window, and the table
// of another desktop's words it is read against.
#include "tests/support/VisibleTexts.h"
#include "tests/ui/chrome/QmlSnippet.h"
#include "ui/chrome/ChromeTypes.h"

namespace larkspin {
namespace {

TEST(MacWords, NamesEachWordAndLeavesLinuxTextAlone)
{
    struct Case {
        const char* text;
        QStringList words;
    };
    const Case cases[] = {
        {"Open System Settings and allow Larkspin", {u"System Settings"_qs}},
        {"macOS asks once", {u"macOS"_qs}},
        {"Move Larkspin to the Applications folder on this Mac.", {u"Mac"_qs, u"Applications folder"_qs}},
        {"Quit from the Dock or show it in Finder", {u"Dock"_qs, u"Finder"_qs}},
        {"Kept in your Keychain", {u"Keychain"_qs}},
        {"Enable the Safari extension in System Preferences", {u"System Preferences"_qs, u"Safari"_qs}},
        {"press \u2303\u2325\u21e7\u2318M", {u"\u2318"_qs, u"\u2325"_qs, u"\u2303"_qs, u"\u21e7"_qs}},
        {"built without LARKSPIN_GOOGLE_OAUTH_CLIENT_ID", {u"LARKSPIN_"_qs}},
        {"Press Ctrl+Alt+M; kept in your keyring; MacBeth and Macintyre play in the tray", {}},
        {"Docked lyrics and a pathfinder", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::macWordsIn(QString::fromUtf8(c.text)), c.words) << c.text;
    }
}

class VisibleTextsView : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
};

// Only what can be read counts: a hidden item, one inside a hidden or fully
// transparent parent says nothing; a control's text, a field's placeholder,
// a tool tip and an accessible name do, with the names of the items above.
TEST_F(VisibleTextsView, ReadsWhatIsShownAndNothingHidden)
{
    root = test::showQmlSnippet(engine, window, R"(
import QtQuick.Controls
Item {
    objectName: "page"
    width: 300; height: 300
    Column {
        objectName: "shown"
        Text { text: "A visible line" }
        Text { text: "A hidden line"; visible: false }
        Button { objectName: "openButton"; text: "Open System Settings" }
        TextField { placeholderText: "Search Safari" }
        Rectangle {
            width: 10; height: 10
            ToolTip.text: "Press \u2318K"
            Accessible.name: "Reveal in Finder"
        }
    }
    Item { visible: false; Text { text: "Under a hidden parent" } }
    Item { opacity: 0; Text { text: "Under a transparent parent" } }
}
)", {300, 300});
    ASSERT_TRUE(root);
    QStringList texts;
    for (const test::ShownText& shown : test::shownTexts(window.contentItem()))
        texts << shown.text;
    EXPECT_TRUE(texts.contains(u"A visible line"_qs));
    EXPECT_TRUE(texts.contains(u"Search Safari"_qs));
    EXPECT_TRUE(texts.contains(u"Press \u2318K"_qs));
    EXPECT_TRUE(texts.contains(u"Reveal in Finder"_qs));
    for (const char* hidden : {"A hidden line", "Under a hidden parent", "Under a transparent parent"})
        EXPECT_FALSE(texts.contains(QString::fromUtf8(hidden))) << hidden;

    const QStringList offenders = test::visibleMacWordOffenders(window, window.contentItem());
    ASSERT_EQ(offenders.size(), 4) << offenders.join(u'\n').toStdString();
    EXPECT_TRUE(offenders[0].startsWith(u"  page/shown/openButton/Button [text]: \"Open System Settings\""_qs))
        << offenders[0].toStdString();
}

} // namespace
} // namespace larkspin
