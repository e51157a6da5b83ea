#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// Which Subsonic servers count as local-network hosts, and where plain HTTP
// may be used. Pure rules; the one look-up they need (what a single-label
// name resolves to) is handed in by the caller.
namespace larkspin::SubsonicHostPolicy {

// The form in which hosts are compared and pins are stored: trimmed of white
// space, then of "[" and "]" at both ends, then lower-cased.
QString hostKey(const QString& host);

// An IPv4 literal of four plain decimal parts 0-255 (no sign, no leading
// zero), or any other text with a ":" (an IPv6 literal).
bool isIPAddress(const QString& host);
// Loopback, private, carrier-grade NAT and link-local ranges, IPv6 loopback,
// link-local and unique-local.
bool isPrivateIPAddress(const QString& host);
// "localhost", *.local, a private address literal, or a single-label name.
bool isPrivateHost(const QString& host);

// A single-label name ("nas"): the one kind of local host that a name server
// decides, so plain HTTP to it needs a look-up first.
bool isSingleLabelName(const QString& host);

// What a single-label name resolves to; an empty list when it does not.
using Resolver = std::function<QList<QHostAddress>(const QString& host)>;

// True when every address is loopback or in a private range (and there is at
// least one).
bool allResolveToPrivate(const QList<QHostAddress>& addresses);

// Addresses without the scheme "http" pass. An "http" address passes only
// with a local-network host and no user name or password; a single-label name passes only when `resolve`
// is given and every address it answers is loopback or private, so that a
// name the search domain turns into a public host never gets a password over
// plain HTTP.
bool allowsInsecureHTTP(const QUrl& url, const Resolver& resolve);

} // namespace larkspin::SubsonicHostPolicy
