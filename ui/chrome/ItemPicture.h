#pragma once

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QUrl>

class QQuickItemGrabResult;

namespace larkspin {

// A still picture of another item's drawing (its `source`), taken at
// `pictureSize` pixels, for an Image to show from `url`. It is taken again
// only when `key` changes (what the source shows), so a frame that changes
// nothing in it leaves it out of what the renderer redraws. An image layer
// would be renewed on every frame under the software renderer, whatever
// changed.
//
// The picture is Qt's own rendering of the source, as an image layer of that
// size renders it (a grab's projection is mirrored, which can move an
// antialiased edge by a level of 255), and an Image draws it as a layer's
// image is drawn, so it looks as the layer it stands in for. It arrives a
// frame or two after it was asked for: `ready` turns true with the first one
// and stays true while a newer one is on its way; `current` is true only
// while the picture shown was taken for the `key` and `pictureSize` of now,
// for a source that must never be seen stale (drawn live meanwhile). Without
// a source there is none. Without a shown window nothing is taken; the
// picture is taken once the window shows.
class ItemPicture : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize WRITE setPictureSize NOTIFY pictureSizeChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(bool current READ current NOTIFY currentChanged)
    // The picture shown; empty until the first arrives.
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)

public:
    explicit ItemPicture(QQuickItem* parent = nullptr);
    ~ItemPicture() override;

    QQuickItem* source() const { return source_; }
    void setSource(QQuickItem* source);
    QSize pictureSize() const { return pictureSize_; }
    void setPictureSize(QSize size);
    QString key() const { return key_; }
    void setKey(const QString& key);
    bool ready() const { return ready_; }
    bool current() const { return current_; }
    QUrl url() const { return url_; }
    // The picture shown; null until the first arrives.
    QImage image() const;

signals:
    void sourceChanged();
    void pictureSizeChanged();
    void keyChanged();
    void readyChanged();
    void currentChanged();
    void urlChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void retake();
    void take();
    void arrived();
    void watchWindow(QQuickWindow* window);
    void setCurrent(bool current);

    QPointer<QQuickItem> source_;
    QSize pictureSize_;
    QString key_;
    bool ready_ = false;
    bool current_ = false;
    // A picture is on its way; `again`: what it shows changed since it was asked for.
    QSharedPointer<QQuickItemGrabResult> pending_;
    bool again_ = false;
    // The grab behind `url`: its picture stays in Qt's image cache while it lives.
    QSharedPointer<QQuickItemGrabResult> shown_;
    QUrl url_;
    QMetaObject::Connection windowShown_;
};

} // namespace larkspin
