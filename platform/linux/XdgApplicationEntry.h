#pragma once

#include "core/async/Result.h"

#include <QString>

namespace larkspin {

// The user's own copy of the application entry, in $XDG_DATA_HOME/applications
// (~/.local/share/applications when unset): scripts/run puts a build tree's
// there, and it then answers "larkspin:" links in place of the installed one.
class XdgApplicationEntry {
public:
    XdgApplicationEntry(QString fileName, QString dataHome = defaultDataHome());

    // $XDG_DATA_HOME, else $HOME/.local/share.
    static QString defaultDataHome();

    QString userEntryPath() const;

    // When the user's copy starts another program than `program`, it is
    // replaced by the installed entry, so links keep opening Larkspin once
    // that other program is gone. No user copy: the installed entry answers
    // on its own and nothing is written.
    Result<void> yieldToInstalled(const QString& installedEntry, const QString& program) const;

private:
    QString fileName_;
    QString dataHome_;
};

} // namespace larkspin
