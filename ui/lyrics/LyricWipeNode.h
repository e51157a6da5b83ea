#pragma once

#include "ui/lyrics/LyricWipePolicy.h"

#include <QSGNode>
#include <QSGTexture>

#include <memory>
#include <vector>

class QImage;
class QQuickWindow;
class QSGImageNode;

namespace larkspin {

// The wipe in the scene graph: the dim copy, over it the bright copy cut at
// the soft edge's opaque end, and the edge's strip beside the cut. The copies'
// textures stay for the whole line; as it is sung only the cut moves and the
// narrow strip is replaced, so no text is laid out or drawn per frame.
//
// The bright copy is shown in bands of a few columns each. Qt Quick's software
// renderer redraws the whole old and new area of an image node that is given
// a place, and everything beneath it: one growing node would repaint the whole
// sung part of the line, and the dim copy under it, on every frame. With bands
// only the band the cut lies in grows, and a node is given a place only when
// that place changes.
class LyricWipeNode : public QSGNode {
public:
    explicit LyricWipeNode(QQuickWindow& window);

    // The copies of a new line, `ratio` device pixels to a point; before
    // the node is first drawn.
    void setCopies(QQuickWindow& window, const QImage& dim, const QImage& bright, double ratio);
    // The bright copy up to `edge`, `strip` across it, over the dim copy.
    void setEdge(QQuickWindow& window, const LyricWipePolicy::Edge& edge, const QImage& strip);
    // The bright copy whole and alone.
    void showBrightAlone();

    // Device-pixel columns of the bright copy in each of its bands.
    static constexpr int kBandColumns = 32;

private:
    void showBright(double cut);

    QSGImageNode* dim_;
    QSGImageNode* strip_;
    // Shared by the bands, which are made again for a copy of another width.
    // It goes before them, with this node; they own none and never draw again.
    std::unique_ptr<QSGTexture> brightTexture_;
    std::vector<QSGImageNode*> bands_;
    QSizeF pixels_;
    double ratio_ = 1;
};

} // namespace larkspin
