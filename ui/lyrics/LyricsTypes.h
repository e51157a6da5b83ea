#pragma once

namespace larkspin {

// The lyric views' C++ types in the Larkspin module; before the first engine
// imports it, once per process.
void registerLyricsTypes();

} // namespace larkspin
