#pragma once

#include "platform/LoginItem.h"

#include <QString>

namespace larkspin {

// The login item as an XDG autostart entry: "<entryId>.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset), read by the
// desktop session at login.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // entryId names the file ("com.quillmarsh.larkspin"), displayName is the
    // entry's Name, programPath the absolute path of the program to start.
    XdgAutostartLoginItem(QString entryId, QString displayName, QString programPath,
                          QString autostartDir = defaultAutostartDir());

    // An absolute $XDG_CONFIG_HOME, else $HOME/.config, plus "/autostart".
    static QString defaultAutostartDir();

    // The Exec value for a program path, quoted and escaped so the session
    // starts exactly that file with no arguments. Fails for a relative path
    // or one with control characters, which no entry can carry safely.
    static Result<QString> execValue(const QString& programPath);

    QString entryPath() const;

    // An enabled entry that starts another program (a build tree's, one
    // since removed) is rewritten to start this one; a disabled or absent
    // entry stays as it is.
    Result<void> claimForThisProgram();

    bool isEnabled() const override;
    Result<void> enable() override;
    Result<void> disable() override;

private:
    Result<QByteArray> entryContents() const;

    QString entryId_;
    QString displayName_;
    QString programPath_;
    QString autostartDir_;
};

} // namespace larkspin
