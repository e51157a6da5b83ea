#pragma once

#include <QString>

#include <optional>

// The Local files page's card, from the switch and the store's state.
namespace larkspin::LocalFilesPagePolicy {

struct Inputs {
    bool enabled = false;
    bool configured = false;
    QString folderName;
    bool scanning = false;
    qsizetype trackCount = 0;
    std::optional<QString> scanMessage;
};

struct Card {
    QString footer; // empty: none
    bool showsFolderRow = false;
    QString folderTitle;
    QString folderSubtitle;
    QString folderValue; // empty: none
    QString folderButton;
    // The rescan and forget rows show together.
    bool showsFolderActions = false;
    QString rescanSubtitle;
    bool rescanEnabled = false;
};

Card card(const Inputs& in);

} // namespace larkspin::LocalFilesPagePolicy
