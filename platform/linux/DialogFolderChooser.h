#pragma once

#include "platform/FolderChooser.h"

namespace larkspin {

// Qt's folder dialog, application-modal and in front: what asks where no
// desktop portal offers its chooser (PortalFolderChooser asks the portal).
// Qt hands it to the desktop's own dialog under a desktop's platform theme
// and draws its own dialog otherwise.
class DialogFolderChooser final : public FolderChooser {
public:
    QCoro::Task<std::optional<QString>> chooseFolder(Request request) override;
};

} // namespace larkspin
