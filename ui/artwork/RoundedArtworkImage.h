#pragma once

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QQuickPaintedItem>

#include <vector>

namespace larkspin {

// One cover layer drawn with QPainter inside a rounded frame: the pixels
// outside the frame stay transparent, so what lies behind shows there. For
// renderers without shader effects, where a mask cannot round the corners.
// It draws the images the artwork views already hold (their image:// sources
// into the same store), filled, fitted and zoomed as ArtworkImageLayer does.
class RoundedArtworkImage : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    // The blurred fill behind a fitted cover; drawn only when fitsOverFill.
    Q_PROPERTY(QString backdropSource READ backdropSource WRITE setBackdropSource NOTIFY sourceChanged)
    Q_PROPERTY(bool fitsOverFill READ fitsOverFill WRITE setFitsOverFill NOTIFY drawingChanged)
    Q_PROPERTY(bool fitsContent READ fitsContent WRITE setFitsContent NOTIFY drawingChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY drawingChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY drawingChanged)
    // The item whose bounds are the rounded frame (this item when null). The
    // frame keeps its place on screen however the items between them move or
    // scale, so a cover that zooms inside the frame keeps its corners.
    Q_PROPERTY(QQuickItem* frame READ frame WRITE setFrame NOTIFY drawingChanged)

public:
    explicit RoundedArtworkImage(QQuickItem* parent = nullptr);

    QString source() const { return source_; }
    void setSource(const QString& source);
    QString backdropSource() const { return backdropSource_; }
    void setBackdropSource(const QString& source);
    bool fitsOverFill() const { return fitsOverFill_; }
    void setFitsOverFill(bool fits);
    bool fitsContent() const { return fitsContent_; }
    void setFitsContent(bool fits);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    QQuickItem* frame() const { return frame_; }
    void setFrame(QQuickItem* frame);

    void paint(QPainter* painter) override;

signals:
    void sourceChanged();
    void drawingChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QImage imageFor(const QString& source) const;
    void reloadImages();
    void watchFramePath();
    void changed();

    QString source_;
    QString backdropSource_;
    QImage image_;
    QImage backdrop_;
    bool fitsOverFill_ = false;
    bool fitsContent_ = false;
    double zoom_ = 1.0;
    double cornerRadius_ = 0;
    QPointer<QQuickItem> frame_;
    std::vector<QMetaObject::Connection> frameWatch_;
};

} // namespace larkspin
