#include "ui/setup/SetupWindowPolicy.h"

#include <QRect>
#include <QSize>

#include <gtest/gtest.h>

#include <optional>

namespace larkspin {
namespace {


// The first-run card (620 x 680) on a 1440 x 900 screen, with the panel
// where it opens at the top: the card keeps clear of it wherever it can.
TEST(SetupWindowPolicy, AWindowShownFirstKeepsClearOfThePanelWhereItFits)
{
    const QRect screen{0, 0, 1440, 900};
    struct Case {
        const char* what;
        QRect area;
        std::optional<QRect> panel;
        int expectedY;
    };
    const Case cases[] = {
        {"no panel: centred", screen, std::nullopt, 110},
        {"the compact panel at the top centre: just below it", screen, QRect(577, 12, 286, 131), 155},
        {"a panel clear of the centred card: centred", screen, QRect(1100, 12, 286, 131), 110},
        {"a panel only touching the card's edge: centred", screen, QRect(577, 12, 286, 98), 110},
        {"the artwork panel, too tall to clear: centred", screen, QRect(577, 12, 286, 286), 110},
        {"a work area below a top bar", QRect(0, 28, 1440, 872), QRect(577, 40, 286, 131), 183},
        {"a screen too short for the card: centred", QRect(0, 0, 1280, 720), QRect(577, 12, 286, 131), 20},
    };
    for (const Case& c : cases) {
        const QRect place = SetupWindowPolicy::firstPlace(c.area, QSize(620, 680), c.panel);
        EXPECT_EQ(place.y(), c.expectedY) << c.what;
        EXPECT_EQ(place.x(), c.area.x() + (c.area.width() - 620) / 2) << c.what;
        EXPECT_EQ(place.width(), 620) << c.what;
        EXPECT_EQ(place.height(), 680) << c.what;
    }
}

// A card already on screen when the panel opens over it (where the panel
// first opens is only known once its content is made): it steps just below
// the panel if it fits, and stays put otherwise.
TEST(SetupWindowPolicy, AShownWindowTheOpeningPanelCoversStepsBelowIt)
{
    const QRect screen{0, 0, 1440, 900};
    const QRect card{410, 132, 620, 680};
    struct Case {
        const char* what;
        std::optional<QRect> panel;
        int expectedY;
    };
    const Case cases[] = {
        {"the panel a little taller than guessed", QRect(577, 12, 286, 131), 155},
        {"the panel clear of the card", QRect(577, 12, 286, 100), 132},
        {"a panel under the tray, beside the card", QRect(1150, 30, 286, 131), 132},
        {"the artwork panel: no room below it", QRect(577, 12, 286, 354), 132},
        {"no panel", std::nullopt, 132},
    };
    for (const Case& c : cases) {
        const QRect place = SetupWindowPolicy::clearOf(screen, card, c.panel);
        EXPECT_EQ(place.y(), c.expectedY) << c.what;
        EXPECT_EQ(place.x(), card.x()) << c.what;
    }
}

} // namespace
} // namespace larkspin
