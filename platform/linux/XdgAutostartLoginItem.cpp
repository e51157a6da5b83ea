/*
 * Turns start-at-login on and off by writing, reading and deleting one desktop entry file.
 * Enabling builds the whole text in memory, checked and escaped, and only then writes it;
 * disabling removes the file. Nothing read is cached: whether the item is on is looked up on disk
 * at each call, so a switch made in the session settings counts at once. Claiming builds on both
 * reading and enabling: it rewrites an entry that is on but names another program.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "core/StoredDocument.h"
#include "platform/linux/DesktopEntryPolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin {

namespace {

// Covers everything below the space and DEL. A newline matters most: it would end the key's line,
// and the rest of the text would be read as a line of its own.
bool hasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}

// The string-value escapes of a desktop entry, applied last by the writer
// because a reader undoes them first.
QString escapeStringValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\\')) {
            out += QLatin1String("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

// Gives a failed write or removal the same code as the checks on id and path, so callers see
// login_item_failed whichever step went wrong.
Error loginItemError(const QString& message)
{
    return Error{QStringLiteral("login_item_failed"), message};
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString entryId, QString displayName, QString programPath,
                                             QString autostartDir)
    : entryId_(std::move(entryId))
    , displayName_(std::move(displayName))
    , programPath_(std::move(programPath))
    , autostartDir_(std::move(autostartDir))
{
}

QString XdgAutostartLoginItem::defaultAutostartDir()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base-directory rules ignore a relative value.
    const QString base = !configHome.isEmpty() && QDir::isAbsolutePath(configHome)
                             ? configHome
                             : QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

Result<QString> XdgAutostartLoginItem::execValue(const QString& programPath)
{
    if (!QDir::isAbsolutePath(programPath)) {
        return fail(QStringLiteral("login_item_failed"), QStringLiteral("The program path is not absolute."));
    }
    if (hasControlCharacter(programPath)) {
        return fail(QStringLiteral("login_item_failed"),
                    QStringLiteral("The program path holds a control character."));
    }
    // Always quoted, so spaces and shell characters stay part of the path;
    // inside quotes only " ` $ \ need a backslash, and % is doubled because
    // the session expands field codes.
    QString quoted = QStringLiteral("\"");
    for (QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
            quoted += c;
        } else if (c == QLatin1Char('%')) {
            quoted += QLatin1String("%%");
        } else {
            quoted += c;
        }
    }
    quoted += QLatin1Char('"');
    // A second round on top of the quoting: a $ in the path is \$ after the loop and \\$ here, and
    // a single backslash ends up as four.
    return escapeStringValue(quoted);
}

QString XdgAutostartLoginItem::entryPath() const
{
    return autostartDir_ + QLatin1Char('/') + entryId_ + QStringLiteral(".desktop");
}

Result<QByteArray> XdgAutostartLoginItem::entryContents() const
{
    // The id becomes a file name: a slash would lead to another folder, and a leading dot would
    // give a hidden file or, as "..", a step upwards.
    if (entryId_.isEmpty() || entryId_.contains(QLatin1Char('/')) || entryId_.startsWith(QLatin1Char('.'))
        || hasControlCharacter(entryId_)) {
        return fail(QStringLiteral("login_item_failed"), QStringLiteral("The autostart entry name is not usable."));
    }
    auto exec = execValue(programPath_);
    if (!exec) {
        return tl::unexpected(exec.error());
    }
    QString name = displayName_;
    // A control character in the name becomes a space instead of a failure as in the path, since
    // the name is only for display: "A", newline, "B" gives "A B".
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = QLatin1Char(' ');
        }
    }
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls a "%2" typed in the display name would be taken for the marker of the Exec value.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeStringValue(name), *exec);
    return text.toUtf8();
}

bool XdgAutostartLoginItem::isEnabled() const
{
    // A desktop entry is a few lines; anything else at its place is not ours.
    const Result<QByteArray> entry = StoredDocument::read(entryPath(), 64 * 1024);
    if (!entry) {
        return false;
    }
    // An entry the user switched off in the session settings stays in place
    // with one of these keys.
    const QHash<QByteArray, QByteArray> keys = DesktopEntryPolicy::mainGroup(*entry);
    // A missing key gives an empty value, which passes both tests, so an entry with neither key
    // counts as enabled.
    return keys.value("Hidden") != "true" && keys.value("X-GNOME-Autostart-enabled") != "false";
}

Result<void> XdgAutostartLoginItem::claimForThisProgram()
{
    // Absent, unreadable and switched-off entries all stop here, so claiming never turns on what
    // the user turned off.
    if (!isEnabled()) {
        return {};
    }
    const Result<QByteArray> entry = StoredDocument::read(entryPath(), 64 * 1024);
    const std::optional<QString> program =
        entry ? DesktopEntryPolicy::execProgram(DesktopEntryPolicy::mainGroup(*entry).value("Exec")) : std::nullopt;
    // An entry that yields no program holds nullopt, which never equals the path, so it is
    // rewritten as well.
    if (program == programPath_) {
        return {};
    }
    return enable();
}

Result<void> XdgAutostartLoginItem::enable()
{
    // A bad id or path fails before the file is touched, so an entry already there stays as it
    // was.
    auto contents = entryContents();
    if (!contents) {
        return tl::unexpected(contents.error());
    }
    // A desktop entry, read by the session as any other: the usual mode.
    if (const Result<void> written = StoredDocument::write(entryPath(), *contents, {.newFileMode = 0644}); !written) {
        return tl::unexpected(loginItemError(written.error().message));
    }
    return {};
}

Result<void> XdgAutostartLoginItem::disable()
{
    const QString path = entryPath();
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; the second test lets such a link be
    // removed too. With nothing there the call succeeds, so disabling twice is no error.
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    QFile file(path);
    if (!file.remove()) {
        return tl::unexpected(loginItemError(file.errorString()));
    }
    return {};
}

} // namespace larkspin
