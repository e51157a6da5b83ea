/*
 * Makes the library page's C++ types known to QML as "Larkspin" 1.0, once per process however
 * often it is called.
 */
#include "ui/librarypage/LibraryPageTypes.h"

#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryPageModel.h"
#include "ui/librarypage/RowArtwork.h"
#include "ui/librarypage/RowArtworkImprovement.h"

#include <QtQml/qqml.h>

namespace larkspin {

void registerLibraryPageTypes()
{
    // The module takes no registrations once an engine has imported it.
    static bool registered = false;
    if (registered) {
        return;
    }
    // Set before the registrations, so any later call returns at the check above.
    registered = true;
    // QML can name this type but not create it; trying to gives the message as the error.
    qmlRegisterUncreatableType<LibraryPageModel>("Larkspin", 1, 0, "LibraryPageModel",
                                                 QStringLiteral("The library page's model comes from the application"));
    qmlRegisterType<RowArtwork>("Larkspin", 1, 0, "RowArtwork");
    qmlRegisterType<RowArtworkImprovement>("Larkspin", 1, 0, "RowArtworkImprovement");
    qmlRegisterUncreatableType<KeyedListModel>("Larkspin", 1, 0, "KeyedListModel",
                                               QStringLiteral("Row lists come from the library page's model"));
}

} // namespace larkspin
