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

// The soft edge on a line drawn `width` device pixels wide, snapped to whole
// pixels: the columns before `opaqueEnd` show the bright copy in full, those
// from `clearFrom` on show none of it, and it falls off linearly between. An
// edge that moves by less than a pixel snaps to where it was, so it asks for
// no new frame.
struct Edge {
    int opaqueEnd = 0;
    int clearFrom = 0;

    friend bool operator==(const Edge&, const Edge&) = default;
};

Edge edgeColumns(const Stops& stops, double width);

// The share of the bright copy that column `column` (at its centre) shows, 0
// to 1.
double edgeShare(const Edge& edge, int column);

} // namespace larkspin::LyricWipePolicy
