/*
 * Works out default programs from the environment and from file contents handed in, without
 * opening a file itself. files builds the ordered list of paths, and defaultHandler goes through
 * the contents of those files, which must be in the same order because position is precedence.
 * defaultBrowser runs defaultHandler for one type after another, and the installed callback
 * decides which entries count.
 */
#include "platform/linux/MimeAppsPolicy.h"

#include "platform/linux/DesktopEntryPolicy.h"

#include <QDir>
#include <QFileInfo>

namespace larkspin::MimeAppsPolicy {

namespace {

QString variable(const QProcessEnvironment& environment, const QString& name, const QString& fallback)
{
    const QString value = environment.value(name);
    return value.isEmpty() ? fallback : value;
}

// The fallback replaces only an unset or empty variable; one that holds nothing but relative paths
// gives an empty list. cleanPath drops a trailing slash, so "/etc/xdg/" and "/etc/xdg" become one
// string, which files can then recognise as a duplicate.
QStringList pathList(const QProcessEnvironment& environment, const QString& name, const QString& fallback)
{
    // An entry that is not absolute is ignored, as the base-directory rules say.
    QStringList paths;
    for (const QString& path : variable(environment, name, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(path)) {
            paths << QDir::cleanPath(path);
        }
    }
    return paths;
}

// The entries of one key in the [Default Applications] group, when the
// group has the key.
std::optional<QStringList> defaultEntries(const QByteArray& content, const QString& mimeType)
{
    const QHash<QByteArray, QByteArray> defaults = DesktopEntryPolicy::group(content, "Default Applications");
    const auto value = defaults.constFind(mimeType.toUtf8());
    if (value == defaults.cend()) {
        return std::nullopt;
    }
    QStringList entries;
    // A closing semicolon leaves an empty last piece: "a.desktop;b.desktop;" splits into three
    // pieces, of which two are kept.
    for (const QByteArray& entry : value->split(';')) {
        if (!entry.trimmed().isEmpty()) {
            entries << QString::fromUtf8(entry.trimmed());
        }
    }
    return entries;
}

} // namespace

QStringList files(const QProcessEnvironment& environment)
{
    const QString home = environment.value(QStringLiteral("HOME"));
    QStringList desktops;
    for (const QString& desktop :
         environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        desktops << desktop.toLower();
    }
    QStringList folders = pathList(environment, QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    folders += pathList(environment, QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    for (const QString& data :
         pathList(environment, QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"))
             + pathList(environment, QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"))) {
        folders << data + QStringLiteral("/applications");
    }
    QStringList result;
    // With XDG_CURRENT_DESKTOP at "ubuntu:GNOME", the folder /etc/xdg gives ubuntu-mimeapps.list,
    // gnome-mimeapps.list and mimeapps.list, in that order.
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops) {
            result << folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        }
        result << folder + QStringLiteral("/mimeapps.list");
    }
    // The first of several equal paths stays, so a folder named twice keeps its higher precedence.
    result.removeDuplicates();
    return result;
}

QStringList folders(const QStringList& files)
{
    QStringList result;
    for (const QString& file : files) {
        // path() works on the text alone, so a folder that does not exist is listed too.
        const QString folder = QFileInfo(file).path();
        if (!result.contains(folder)) {
            result << folder;
        }
    }
    return result;
}

std::optional<QString> defaultHandler(const QList<std::optional<QByteArray>>& contents, const QString& mimeType,
                                      const std::function<bool(const QString& desktopEntry)>& installed)
{
    for (const std::optional<QByteArray>& content : contents) {
        if (!content) {
            continue;
        }
        const std::optional<QStringList> entries = defaultEntries(*content, mimeType);
        if (!entries) {
            continue;
        }
        // With a.desktop and b.desktop listed and only the second installed, b.desktop is the
        // answer and no later file is looked at.
        for (const QString& entry : *entries) {
            if (installed(entry)) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> defaultBrowser(const QList<std::optional<QByteArray>>& contents,
                                      const std::function<bool(const QString& desktopEntry)>& installed)
{
    // Each type goes through all the contents before the next is tried, so an https handler in the
    // last file beats an http handler in the first.
    for (const char* type : {"x-scheme-handler/https", "x-scheme-handler/http", "text/html"}) {
        if (auto handler = defaultHandler(contents, QString::fromLatin1(type), installed)) {
            return handler;
        }
    }
    return std::nullopt;
}

} // namespace larkspin::MimeAppsPolicy
