#pragma once

namespace larkspin::LyricWipePolicy {

// Where the bright copy of a wiped line fades out, as shares of the width:
// opaque from the leading edge to `start`, clear from `end` to the trailing
// edge. A progress that is not a number counts as 0; both are held to 0…1.
struct Stops {
    double start = 0;
    double end = 0;

    friend bool operator==(const Stops&, const Stops&) = default;
};

// The soft edge the views use, as a share of the width.
inline constexpr double kFeather = 0.1;

Stops wipeStops(double progress, double feather = kFeather);

} // namespace larkspin::LyricWipePolicy
