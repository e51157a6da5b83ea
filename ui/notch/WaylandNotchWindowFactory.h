#pragma once

#include "ui/notch/NotchWindow.h"

#include <QString>
#include <QUrl>

#include <functional>

class QQmlEngine;

namespace larkspin {

class Clock;

// Makes WaylandNotchWindows showing the pill's QML, loaded into the app's
// engine, where the compositor offers the desktop's layers.
class WaylandNotchWindowFactory final : public NotchWindowFactory {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    WaylandNotchWindowFactory(QQmlEngine& engine, Clock& clock, QUrl view, Log log = {});

    bool available() const override { return unavailableReason().isEmpty(); }
    // Why this session cannot place the notch, or empty where it can.
    static QString unavailableReason();
    std::unique_ptr<NotchWindow> make(QObject* viewModel, const QRectF& initial) override;
    // The compositor blends every surface, so the decorations always show.
    std::unique_ptr<NotchWindow> makeSeasonal(QObject* host, const QRectF& initial) override;

private:
    void log(const QString& message) const;

    QQmlEngine& engine_;
    Clock& clock_;
    QUrl view_;
    Log log_;
};

// The notch's windows for this session: on the desktop's top layer on
// Wayland, managed windows on X11.
std::unique_ptr<NotchWindowFactory> makeNotchWindowFactory(QQmlEngine& engine, Clock& clock, QUrl view,
                                                           std::function<void(const QString&, const QString&)> log);

// Why this session cannot show the notch, or empty where it can.
QString notchUnavailableReason();

} // namespace larkspin
