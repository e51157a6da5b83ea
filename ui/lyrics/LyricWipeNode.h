#pragma once

#include "ui/lyrics/LyricWipePolicy.h"

#include <QSGNode>

class QImage;
class QQuickWindow;
class QSGImageNode;

namespace larkspin {

// The wipe in the scene graph: the dim copy, over it the bright copy cut at
// the soft edge's opaque end, and the edge's strip beside the cut. The copies'
// textures stay for the whole line; as it is sung only the cut moves and the
// narrow strip is replaced, so no text is laid out or drawn per frame.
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

private:
    QSGImageNode* dim_;
    QSGImageNode* bright_;
    QSGImageNode* strip_;
    QSizeF pixels_;
    double ratio_ = 1;
};

} // namespace larkspin
