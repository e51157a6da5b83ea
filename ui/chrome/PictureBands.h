#pragma once

#include <QPointer>
#include <QQuickItem>

namespace larkspin {

class ItemPicture;

// Shows an ItemPicture's picture across this item while the picture is
// current, cut into bands of at most `kBandRows` rows of its pixels. Qt's
// raster engine hands a blend of 96 spans or more (a span is one row's run
// of pixels inside the clip) to its thread pool and waits for it, so one
// panel-sized picture under each frame's changed strip woke the pool's
// threads on every frame; a band's blend stays on the thread that draws.
// `shown` is true while the picture is drawn, from the frame it first draws
// in.
class PictureBands : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(larkspin::ItemPicture* picture READ picture WRITE setPicture NOTIFY pictureChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr int kBandRows = 32;

    explicit PictureBands(QQuickItem* parent = nullptr);

    ItemPicture* picture() const { return picture_; }
    void setPicture(ItemPicture* picture);
    bool shown() const { return shown_; }

signals:
    void pictureChanged();
    void shownChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void follow();

    QPointer<ItemPicture> picture_;
    bool shown_ = false;
};

} // namespace larkspin
