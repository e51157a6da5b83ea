#pragma once

#include "desktoplyrics/LayerNode.h"

#include <QSGTransformNode>

#include <map>
#include <memory>
#include <tuple>

class QQuickWindow;
class QSGTexture;

namespace larkspin {

// The scene-graph nodes that draw a layer tree, kept as the root node of the
// stage item: the nodes of every layer are made once and per frame only
// their matrices, opacities, clips and the fill's edges change. Images
// become textures once (by cacheKey, tinted ones by cacheKey and colour)
// and are shared while any node shows them. Under the software renderer a
// layer placed in real perspective shows one picture of its nodes instead,
// painted again only when one of them changed. Runs where the scene graph
// syncs (the render thread, with the GUI thread blocked): it only reads
// the tree.
class DesktopLyricsStageScene final : public QSGTransformNode {
public:
    explicit DesktopLyricsStageScene(QQuickWindow& window);
    ~DesktopLyricsStageScene() override;

    // Brings the nodes to the tree as presented at media time t; y flipped
    // once so that the root's bounds fill the item.
    void sync(const LayerPtr& root, double mediaTime);
    // Textures made since the scene was made, and pictures painted of
    // layers placed in perspective (not counted among the textures).
    int texturesMade() const;
    int picturesPainted() const;
    // Whether the software renderer draws the scene (the stage then draws
    // its animations at the software pace).
    bool drawsInSoftware() const { return paintsPictures_; }

    struct Drawing;
    struct Textures;

private:
    QQuickWindow& window_;
    std::unique_ptr<Textures> textures_;
    // Drawn by the software renderer: layers in perspective become pictures.
    const bool paintsPictures_;
    std::unique_ptr<Drawing> root_;
};

} // namespace larkspin
