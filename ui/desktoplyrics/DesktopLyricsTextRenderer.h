#pragma once

#include "desktoplyrics/DesktopLyricsRendering.h"
#include "ui/desktoplyrics/DesktopLyricsTextPolicy.h"

#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace larkspin {

// A stage's lyrics as plain text lines (DesktopLyricsTextStage.qml): the
// lines around the current one, each at its depth tier's size and strength,
// with a dark outline that keeps them readable on any wallpaper. A new set of
// lines cross-fades in unless the stage stands still. Main thread only.
class DesktopLyricsTextRenderer final : public DesktopLyricsRendering {
public:
    // Loads the view with `engine`, which must outlive the renderer.
    explicit DesktopLyricsTextRenderer(QQmlEngine& engine);
    ~DesktopLyricsTextRenderer() override;

    // The drawing, for the stage window to host; none when the view did not load.
    QQuickItem* rootItem() const { return root_.get(); }

    void layout(const DesktopLyricsLayout::Metrics& metrics, double scale) override;
    void show(const DesktopLyricsScene& scene) override;
    void clear() override;
    double fadeOut() override;
    std::optional<QRectF> textBounds() const override;
    int animationCount() const override;

private:
    // A line as drawn: its text cut to the stage's width and where it lies.
    struct Shown {
        DesktopLyricsTextPolicy::Line line;
        QString text;
        double scale = 1; // of the stage's font size
        QRectF bounds;

        bool operator==(const Shown&) const = default;
    };

    void present(bool fresh);
    QList<Shown> measure(const QList<DesktopLyricsTextPolicy::Line>& lines) const;

    std::unique_ptr<QQuickItem> root_;
    std::optional<DesktopLyricsLayout::Metrics> metrics_;
    std::optional<DesktopLyricsScene> scene_;
    QList<Shown> shown_;
    bool leaving_ = false;
};

} // namespace larkspin
