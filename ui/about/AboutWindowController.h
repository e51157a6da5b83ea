#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include "ui/about/AboutModel.h"

#include <functional>

class QQmlEngine;


namespace larkspin {

class Opener;

// The one About window: built on the first show, brought forward and centred
// again by later ones, and forgotten when the user closes it, so the next
// show builds it afresh. Main thread.
class AboutWindowController : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        // The engine the window's QML is made with, asked on the first show.
        std::function<QQmlEngine&()> engine;
        Opener& opener;
        Clock& clock;
        std::function<bool()> reduceMotion;
        AboutModel::Values values;
        Log log;
    };

    explicit AboutWindowController(Services services, QObject* parent = nullptr);
    ~AboutWindowController() override;

    void show();

    // The open window and its model; none while closed.
    QQuickWindow* window() const { return window_; }
    AboutModel* model() const { return model_; }

private:
    void build();
    void centre();
    void forget();

    Services services_;
    QPointer<QQuickWindow> window_;
    QPointer<AboutModel> model_;
};

} // namespace larkspin
