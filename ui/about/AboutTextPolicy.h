#pragma once

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// The About window's texts and addresses. Pure.
namespace larkspin::AboutTextPolicy {

// The build's copyright line (the build setting LARKSPIN_COPYRIGHT).
QString buildCopyright();

// "Version 1.4.2 (87)"; a missing or empty value reads "—".
QString versionLine(const std::optional<QString>& version, const std::optional<QString>& build);

// "1.4.2%20(87)": the Contact subject's tail, each value percent-encoded so
// that any version text ("2.0 beta 3", "1#2&3") keeps the address whole;
// a missing value is the empty text.
QString versionQuery(const std::optional<QString>& version, const std::optional<QString>& build);

// The web page as given; none when it is not an absolute http(s) address.
std::optional<QUrl> websiteAddress(const QString& website);
// The web page followed by "/support".
std::optional<QUrl> supportAddress(const QString& website);
// "mailto:" the one support address, subject "Larkspin " and the version;
// none for an address that is not one plain mailbox.
std::optional<QUrl> contactAddress(const QString& supportEmail, const std::optional<QString>& version,
                                   const std::optional<QString>& build);

// One of the notes a click on the icon releases.
struct Note {
    const char* glyph;
    double dx;    // horizontal drift, points
    double scale;
    double spin;  // degrees
};
const std::array<Note, 3>& puffNotes();

} // namespace larkspin::AboutTextPolicy
