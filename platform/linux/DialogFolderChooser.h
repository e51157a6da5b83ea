#pragma once

#include "platform/FolderChooser.h"

namespace larkspin {

// Qt's folder dialog, application-modal and in front. Qt hands it to the
// desktop portal's file chooser when its platform theme runs on the portal
// (sandboxed, or QT_QPA_PLATFORMTHEME=xdgdesktopportal), to the desktop's
// own dialog under a desktop theme, and draws its own dialog otherwise.
class DialogFolderChooser final : public FolderChooser {
public:
    QCoro::Task<std::optional<QString>> chooseFolder(Request request) override;
};

} // namespace larkspin
