/*
 * Fills the card in stages with early returns: a switched-off source gives a blank card, a missing
 * folder gives only the prompt to choose one, and a set folder gives all the rows. Fields a stage
 * does not reach keep the defaults of Card, which hide or disable their rows.
 */
#include "ui/setup/LocalFilesPagePolicy.h"

#include "ui/setup/PlayerPagePolicy.h"
#include "ui/setup/SetupSectionPolicy.h"

namespace larkspin::LocalFilesPagePolicy {

Card card(const Inputs& in)
{
    Card c;
    if (!in.enabled) {
        return c;
    }
    c.footer = QStringLiteral("Your music stays on this computer. Album art is read from the files or a cover image "
                              "beside them; to find lyrics, each song's title and artist are sent to the lyrics service.");
    c.showsFolderRow = true;
    c.folderButton = PlayerPagePolicy::folderButtonTitle(in.configured);
    if (!in.configured) {
        c.folderTitle = QStringLiteral("No folder chosen");
        c.folderSubtitle = QStringLiteral("Choose the folder your music lives in.");
        return c;
    }
    c.folderTitle = in.folderName;
    c.folderSubtitle = QStringLiteral("Sub-folders are included, and each one becomes a playlist.");
    // The early returns have already ruled out a disabled switch and a missing folder, so only the
    // scan state and the track count still vary.
    c.folderValue = SetupSectionPolicy::localFilesCardSubtitle(true, in.scanning, true, in.trackCount);
    c.showsFolderActions = true;
    c.rescanSubtitle = in.scanMessage.value_or(QString());
    c.rescanEnabled = !in.scanning;
    return c;
}

} // namespace larkspin::LocalFilesPagePolicy
