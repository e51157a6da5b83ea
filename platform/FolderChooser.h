#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace larkspin {

// Asks the user for one folder: folders only, a single pick. Answers on the
// main thread once the chooser has closed: the folder's path, or none when
// the user cancelled.
class FolderChooser {
public:
    struct Request {
        QString message;      // what the folder is for
        QString acceptLabel;  // the confirming button's text
        QString startFolder;  // where it opens; the home folder when empty
    };

    virtual ~FolderChooser() = default;

    virtual QCoro::Task<std::optional<QString>> chooseFolder(Request request) = 0;
};

} // namespace larkspin
