/*
 * Puts a single next-step row into the model and checks that its accessory text is the key hint
 * for Apple Music, which is Ctrl+2 when the Music app is installed.
 */
#include "search/QuickSearchRowsModel.h"
#include "search/QuickSearchSourceNumberPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(QuickSearchRowsModel, TheSourceSwitchHintNamesTheKeysAsTheKeyboardDoes)
{
    QuickSearchRowsModel model;
    model.setRows(QuickSearchRows(QList<QuickSearchRow>{
                      QuickSearchRow::ofStep(QuickSearchNextStepPolicy::Step::searchAppleMusicInstead)}),
                  QStringLiteral("blue"),
                  QuickSearchSourceNumberPolicy::keyHint({.musicInstalled = true}, PlaybackSource::music));
    // Stops here if the row is missing, since the next line reads index 0.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), QuickSearchRowsModel::AccessoryRole).toString(), QStringLiteral("Ctrl+2"));
}

} // namespace
} // namespace larkspin
