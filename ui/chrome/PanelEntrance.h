#pragma once

#include <QObject>

namespace larkspin {

// The attached panel's entrance: its content grows from `scale` to 1 about a
// point on its top edge at `anchorX` (0 left edge, 1 right edge).
class PanelEntrance : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(double anchorX READ anchorX WRITE setAnchorX NOTIFY anchorXChanged)
public:
    using QObject::QObject;

    double scale() const { return scale_; }
    double anchorX() const { return anchorX_; }
    void setScale(double value);
    void setAnchorX(double value);

signals:
    void scaleChanged();
    void anchorXChanged();

private:
    double scale_ = 1.0;
    double anchorX_ = 0.5;
};

} // namespace larkspin
