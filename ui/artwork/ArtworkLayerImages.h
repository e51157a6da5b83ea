#pragma once

#include <QImage>

namespace larkspin {

// The four layout flags of a cover view.
struct ArtworkLayerFlags {
    bool presentsBlurred = false;
    bool fitsContent = false;
    bool trimsLetterbox = false;
    bool tilesWideImages = false;

    friend bool operator==(const ArtworkLayerFlags&, const ArtworkLayerFlags&) = default;
};

// What one image layer draws for a cover under the view's flags: the picture,
// and for a wide or tall cover in the tiled form its blurred fill behind it.
struct ArtworkLayerImages {
    QImage image;
    QImage backdrop;          // set only when fitsOverFill
    bool fitsOverFill = false; // fit `image` over `backdrop`, no zoom

    // Trims and backdrops are kept per decoded image for the life of the
    // process (within a memory budget), so repeated layouts redo nothing; the
    // tile decision is logged once per image.
    static ArtworkLayerImages make(const QImage& raw, const ArtworkLayerFlags& flags);

    static QImage trimmed(const QImage& raw);
    static QImage backdropOf(const QImage& image);
};

} // namespace larkspin
