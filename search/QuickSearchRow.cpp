/*
 * Adds up a row's height from its kind and header, so a target row with a header takes 40 + 22 =
 * 62 points.
 */
#include "search/QuickSearchRow.h"

namespace larkspin {

double QuickSearchRow::height() const
{
    double kindHeight = 48;
    switch (kind) {
    case Kind::track:
    case Kind::youtubeWebFallback:
    case Kind::nextStep:
        kindHeight = 48;
        break;
    case Kind::target:
        kindHeight = 40;
        break;
    case Kind::youtubeHint:
        kindHeight = 34;
        break;
    }
    return kindHeight + (header ? 22 : 0);
}

} // namespace larkspin
