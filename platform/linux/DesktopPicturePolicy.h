#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where the desktops keep their picture, read from their own settings: the
// GNOME family through the gsettings tool's printed values, Plasma from its
// desktop's configuration file. Pure.
namespace larkspin::DesktopPicturePolicy {

enum class Desktop { gnome, kde, unknown };

// The desktop a session runs, from XDG_CURRENT_DESKTOP (a list joined with
// ":", compared without case): the first entry naming GNOME or Unity (Ubuntu
// lists "ubuntu:GNOME") or KDE decides.
Desktop desktop(const QString& xdgCurrentDesktop);

// A string value as gsettings prints it: single or double quotes with
// backslash escapes, nothing after but white space. None for anything else.
std::optional<QString> printedString(const QByteArray& output);

// The absolute local path a file URI names (percent-decoded, host empty or
// "localhost", no query or fragment), or with plainPaths also an absolute
// path as it stands. None for any other scheme, a relative path or a NUL.
std::optional<QString> localPath(const QString& uriOrPath, bool plainPaths);

// Whether the printed color-scheme value asks for the dark picture.
bool prefersDark(const QByteArray& colorSchemeOutput);

// The picture file of a printed picture-uri value.
std::optional<QString> gnomePicture(const QByteArray& pictureUriOutput);

// The picture of the screen with this connector name from Plasma's desktop
// file and its shell file (whose [ScreenConnectors] group numbers the
// screens): the Image of the picture wallpaper of the desktop containment on
// that screen's number. Without that number, or when several containments
// (activities) of the screen disagree, only a picture every desktop shows
// answers. A containment with another wallpaper kind (a colour, a slide
// show) has no picture. A file that is not UTF-8 or has a line that is
// neither a group, an entry, a comment nor blank is corrupt: none.
std::optional<QString> kdePicture(const QByteArray& appletsrc, const QByteArray& plasmashellrc,
                                  const QString& screenName);

} // namespace larkspin::DesktopPicturePolicy
