#pragma once

namespace larkspin::ApplicationIdentity {

// The application's organisation, name, display name and version (every
// User-Agent carries it; QSettings files its store under the first two) and
// its desktop entry's name, before anything asks for them.
void apply();

} // namespace larkspin::ApplicationIdentity
