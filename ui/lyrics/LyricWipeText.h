#pragma once

#include <QFont>
#include <QMetaObject>
#include <QPointer>
#include <QImage>
#include <QQuickItem>
#include <QTextLayout>

#include "ui/lyrics/LyricWipeClock.h"
#include "ui/lyrics/LyricWipePolicy.h"

namespace larkspin {

// The active lyric line as a karaoke wipe: a dim copy of the line with a
// bright copy over it that shows from the leading edge up to the sung share,
// with a soft edge (LyricWipePolicy). Wraps centred to its width and takes
// the height the wrapped text needs. Both copies are drawn into images once
// a line (LyricWipeRaster) and placed as scene-graph images (LyricWipeNode),
// so it looks the same under the software renderer and without shader
// effects, and a frame only moves the cut and swaps the edge's narrow strip.
//
// It watches its clock only while it is visible in a shown window and not
// reducing motion, and asks for a frame on the clock's frames only when the
// edge has moved by a device pixel; a stopped clock leaves it at its last
// frame. With reduceMotion it is the bright copy alone.
class LyricWipeText : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(double dimOpacity READ dimOpacity WRITE setDimOpacity NOTIFY dimOpacityChanged)
    Q_PROPERTY(double brightOpacity READ brightOpacity WRITE setBrightOpacity NOTIFY brightOpacityChanged)
    // Most wrapped lines shown; 0 for no limit.
    Q_PROPERTY(int lineLimit READ lineLimit WRITE setLineLimit NOTIFY lineLimitChanged)
    Q_PROPERTY(larkspin::LyricWipeClock* clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // Wrapped lines laid out (after the limit).
    Q_PROPERTY(int lineCount READ lineCount NOTIFY lineCountChanged)
    Q_PROPERTY(bool watching READ watching NOTIFY watchingChanged)

public:
    explicit LyricWipeText(QQuickItem* parent = nullptr);
    ~LyricWipeText() override;

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    double dimOpacity() const { return dimOpacity_; }
    void setDimOpacity(double opacity);
    double brightOpacity() const { return brightOpacity_; }
    void setBrightOpacity(double opacity);
    int lineLimit() const { return lineLimit_; }
    void setLineLimit(int limit);
    LyricWipeClock* clock() const { return clock_; }
    void setClock(LyricWipeClock* clock);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    int lineCount() const { return layout_.lineCount(); }
    bool watching() const { return watching_; }

    // The sung share the last frame showed; frames drawn and times the
    // line's text was drawn so far (for measurements).
    double paintedProgress() const { return paintedProgress_; }
    int paints() const { return paints_; }
    int textDraws() const { return textDraws_; }

signals:
    void textChanged();
    void fontChanged();
    void dimOpacityChanged();
    void brightOpacityChanged();
    void lineLimitChanged();
    void clockChanged();
    void reduceMotionChanged();
    void lineCountChanged();
    void watchingChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void redrawCopies();
    double pixelRatio() const;
    LyricWipePolicy::Edge edgeAt(double progress) const;
    void relayout();
    void updateWatching();
    void readProgress();
    void onFrame();

    QString text_;
    QFont font_;
    double dimOpacity_ = 0.7;
    double brightOpacity_ = 0.98;
    int lineLimit_ = 0;
    QPointer<LyricWipeClock> clock_;
    QMetaObject::Connection frameConnection_;
    bool reduceMotion_ = false;
    bool watching_ = false;
    QMetaObject::Connection windowConnection_;
    QTextLayout layout_;
    // The progress the edge was last placed at, and that edge.
    double progress_ = 0;
    LyricWipePolicy::Edge edge_;
    // The copies are drawn again before the next frame.
    bool copiesStale_ = true;
    QImage bright_;
    double paintedProgress_ = 0;
    int paints_ = 0;
    int textDraws_ = 0;
};

} // namespace larkspin
