#pragma once

#include <QString>

namespace larkspin {

// The Music app's song repeat as its scripts name it; the texts are the raw
// values a reading carries.
enum class MusicRepeatMode {
    off,
    all,
    one,
};

QString toString(MusicRepeatMode mode);

} // namespace larkspin
