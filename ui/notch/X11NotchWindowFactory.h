#pragma once

#include "ui/notch/NotchWindow.h"

#include <QString>
#include <QUrl>

#include <functional>

class QQmlEngine;
class QQuickItem;

namespace larkspin {

class Clock;

// Makes X11NotchWindows showing the pill's QML, loaded into the app's engine.
class X11NotchWindowFactory final : public NotchWindowFactory {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    static QUrl defaultView();

    // log: empty for the app's log.
    X11NotchWindowFactory(QQmlEngine& engine, Clock& clock, QUrl view = defaultView(), Log log = {});
    ~X11NotchWindowFactory() override;

    // Only on X11, where the server cuts window shapes: elsewhere no client
    // may place such a window, and without shapes it would take every click
    // over its whole rectangle.
    bool available() const override { return unavailableReason().isEmpty(); }
    // Why this session cannot place the notch, or empty where it can.
    static QString unavailableReason();
    // The view's root item gets `model` = viewModel as it is made; none when
    // the view cannot be loaded or its root is not an item (logged).
    std::unique_ptr<NotchWindow> make(QObject* viewModel, const QRectF& initial) override;
    // Only where a compositor runs: without one the window's transparent
    // parts would cover the desktop around the pill in black.
    std::unique_ptr<NotchWindow> makeSeasonal(QObject* host, const QRectF& initial) override;

private:
    // The root item of `view` with `model`, or none (logged).
    QQuickItem* load(const QUrl& view, QObject* model);
    void log(const QString& message) const;

    QQmlEngine& engine_;
    Clock& clock_;
    QUrl view_;
    Log log_;
    bool toldNoCompositor_ = false;
};

} // namespace larkspin
