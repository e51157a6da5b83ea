#pragma once

#include "ui/chrome/SourceFan.h"
#include "ui/chrome/SourcePickerModel.h"

#include <QPointer>
#include <QRegion>
#include <QString>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace larkspin {

class Motion;

// The one source fan of the app: a frameless tool window that never takes
// focus, made on the first showing over the given QML engine and kept for
// the rest of the run (hiding only takes it off screen), attached to the
// window of whichever source button opened it. Main thread.
class SourcePickerWindowController : public QObject, public SourceFan {
    Q_OBJECT
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // The engine outlives the controller.
    SourcePickerWindowController(QQmlEngine& engine, Clock& clock, const Motion& motion, LogFunction log,
                                 QObject* parent = nullptr);
    ~SourcePickerWindowController() override;

    bool show(const std::vector<SourceSwitcherOption>& options, PlaybackSource current, const QRectF& buttonOnScreen,
              QWindow* parent, std::function<void(PlaybackSource)> onSelect) override;
    void hide() override;
    SourcePickerModel& model() override { return model_; }
    std::optional<PlaybackSource> sourceAt(QPointF globalPoint) const override;

    // The fan's window; none before the first showing.
    QQuickWindow* window() const { return window_.get(); }

private:
    // The fan's window with its view; none when the view could not be made.
    QQuickWindow* ensureWindow();
    static QRegion tilesRegion(const std::vector<SourcePickerModel::Tile>& tiles);

    QQmlEngine& engine_;
    LogFunction log_;
    SourcePickerModel model_;
    std::unique_ptr<QQuickWindow> window_;
    bool viewFailed_ = false;
    QPointer<QWindow> parentWindow_;
};

} // namespace larkspin
