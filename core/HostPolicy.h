#pragma once

#include <QString>
#include <QStringView>

// Rules for deciding which site a host name belongs to, and which addresses
// may be handed to a browser or the desktop to open.
namespace larkspin::HostPolicy {

// True when `host` is `domain` itself or one of its subdomains ("music.example.com"
// is in "example.com"; "notexample.com" and "example.com.evil.net" are not).
// Comparison ignores case and one trailing root dot on either side; an
// empty host or domain is never a match.
bool isHostInDomain(QStringView host, QStringView domain);

// Only an absolute http(s) address with a host, with no white space around
// it, may be opened: it can then never be read as a program option or a
// local file, nor run script.
bool isOpenableWebAddress(const QString& address);

} // namespace larkspin::HostPolicy
