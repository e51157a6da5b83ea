#pragma once

#include <QStringView>

// Rules for deciding which site a host name belongs to.
namespace larkspin::HostPolicy {

// True when `host` is `domain` itself or one of its subdomains ("music.example.com"
// is in "example.com"; "notexample.com" and "example.com.evil.net" are not).
// Comparison ignores case and one trailing root dot on either side; an
// empty host or domain is never a match.
bool isHostInDomain(QStringView host, QStringView domain);

} // namespace larkspin::HostPolicy
