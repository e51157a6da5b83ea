#pragma once

#include <QString>

// Where the desktop portal puts the objects it makes for a caller: a
// Request that answers one call, and a Session that lives until closed.
// Both are named for the caller's unique name and a token the caller picks,
// so that the caller can listen on them before its call is answered.
namespace larkspin::PortalHandlePolicy {

// The request object that answers a call made with `handleToken` by the
// connection named `uniqueName` (":1.42" answers under ".../request/1_42/<token>").
QString requestPath(const QString& uniqueName, const QString& handleToken);

// The session object made with `sessionToken` (".../session/1_42/<token>").
QString sessionPath(const QString& uniqueName, const QString& sessionToken);

} // namespace larkspin::PortalHandlePolicy
