#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QQmlEngine;

namespace larkspin {

class ArtworkService;
class Clock;
class PanelWindowController;

// The player panel's view: its QML engine and the scene in the panel's
// window, made the first time the panel opens over the models the panel's
// wiring built. The engine lives as long as the view; the window goes to the
// window controller, which shows, hides and places it. Main thread.
class PanelView {
public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    // What the scene shows and answers to.
    struct Content {
        QObject* panelState = nullptr;
        QObject* model = nullptr;
        QObject* libraryPage = nullptr;
        QObject* searchPane = nullptr;
        QObject* confirmer = nullptr;
        // The trackpad gestures' service, whose swipes and slides the views show.
        QObject* gestures = nullptr;
        QObject* extras = nullptr;
    };

    PanelView(ArtworkService& artwork, Clock& clock, LogFunction log);
    ~PanelView();

    // Makes the window with the scene in it and hands both to the
    // controller; the view types are registered first (registerViewTypes).
    // A scene that fails to load leaves the window empty, and the failure
    // in the log.
    void build(PanelWindowController& controller, const Content& content);

    // The scene's engine; none before build().
    QQmlEngine* engine() const { return engine_.get(); }

private:
    ArtworkService& artwork_;
    Clock& clock_;
    LogFunction log_;
    std::unique_ptr<QQmlEngine> engine_;
};

} // namespace larkspin
