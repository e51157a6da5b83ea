#pragma once

#include <QObject>
#include <QString>

#include "core/PlaybackSource.h"
#include "settings/PlayerLayout.h"

namespace larkspin {

// The looping album video the artwork layout can draw over its still cover:
// the layout says which song it shows, the controller decides whether a video
// exists for it and publishes its address and the page it came from. Main
// thread.
class MotionArtwork : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The user's switch for motion artwork.
    virtual bool isEnabled() const = 0;
    // The video being shown; empty while none is.
    virtual QString activeURL() const = 0;
    // The web page of the album whose video is shown; empty when none.
    virtual QString attributionURL() const = 0;
    bool isRendering() const { return !activeURL().isEmpty(); }

    // The song the layout shows; `trackKey` tells songs of equal names apart.
    virtual void update(PlaybackSource source, PlayerLayout layout, const QString& track, const QString& artist,
                        const QString& album, const QString& trackKey) = 0;
    // Stops looking and drops the video.
    virtual void clear() = 0;

signals:
    // isEnabled, activeURL or attributionURL changed.
    void changed();
};

// The layout's own until a controller is handed to it: switched off, no
// video is ever found.
class NoMotionArtwork final : public MotionArtwork {
    Q_OBJECT

public:
    using MotionArtwork::MotionArtwork;

    bool isEnabled() const override { return false; }
    QString activeURL() const override { return {}; }
    QString attributionURL() const override { return {}; }
    void update(PlaybackSource, PlayerLayout, const QString&, const QString&, const QString&,
                const QString&) override
    {
    }
    void clear() override {}
};

} // namespace larkspin
