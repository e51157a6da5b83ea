// Quick search offscreen over what the desktop's composition root wires: the
// stand-in recogniser, no Music app and the open-settings chord the hot keys hold. Shown
// empty, typed into, after asking to recognise a song, and on each source
// the keys switch to, no text a user can read names another desktop's words.
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/KeyNamePolicy.h"
#include "tests/support/VisibleTexts.h"
#include "tests/ui/search/QuickSearchSurfaceFixture.h"

namespace larkspin::test {
namespace {

class LinuxFaceQuickSearch : public QuickSearchPanelView, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        sources = makeLibraryQuickSearchSources(settings, library, [this] { return settingsChord; }, false);
        QuickSearchPanelView::SetUp();
        settingsChord = KeyNamePolicy::sentence(GlobalHotKeyManager::defaultChord(HotKeyAction::openSettings));
        controller->show(false);
    }
};

TEST_P(LinuxFaceQuickSearch, NoVisibleTextNamesAnotherDesktop)
{
    const std::string state = GetParam();
    if (state == "Typed") {
        typeText(QStringLiteral("song"));
    } else if (state == "Recognition") {
        model->startRecognition();
        QCoreApplication::processEvents();
    } else if (state.rfind("Source", 0) == 0) {
        key(Qt::Key_0 + std::stoi(state.substr(6)), Qt::ControlModifier);
        typeText(QStringLiteral("song"));
    }
    advance(std::chrono::seconds(1));
    ASSERT_TRUE(controller->content());
    const QStringList offenders = visibleMacWordOffenders(*controller->panel(), controller->content());
    EXPECT_TRUE(offenders.isEmpty()) << "Quick search (" << state << ") shows:\n"
                                     << offenders.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryState, LinuxFaceQuickSearch,
                         ::testing::Values("Empty", "Typed", "Recognition", "Source1", "Source2", "Source3", "Source4",
                                           "Source5"),
                         ParamTestName{});

} // namespace
} // namespace larkspin::test
