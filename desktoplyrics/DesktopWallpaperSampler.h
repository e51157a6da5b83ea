#pragma once

#include "core/async/SerialQueue.h"
#include "desktoplyrics/DesktopWallpaperSampling.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <map>

namespace larkspin {

class DesktopPicture;
class ScreenWindows;

// The average colour of the desktop picture behind each display's text.
// Decoding happens on a queue of its own; a call answers the colour last
// stored at once and asks for a new sample when the picture file, its
// modification time, the text's rectangle or the screen's size changed.
// A sample is stored only while running and while its request is still the
// display's latest. Main thread.
class DesktopWallpaperSampler final : public DesktopWallpaperSampling {
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    // A picture declaring more pixels than this is not decoded at all.
    static constexpr qint64 maxPicturePixels = 100'000'000;
    // The longest side of the picture as it is averaged.
    static constexpr int sampleSide = 64;

    // The three sources stay alive longer than the sampler. log defaults to
    // the application's log.
    DesktopWallpaperSampler(DesktopPicture& picture, ScreenWindows& windows, DesktopScreenList& screens,
                            Log log = {});
    // Waits for a sample being decoded; its result is dropped.
    ~DesktopWallpaperSampler() override;

    void start() override;
    void stop() override;
    std::optional<DesktopLyricsColour> colour(std::uint32_t displayID, const DesktopScreen& screen,
                                              const FrameRect& textRect) override;

    // Blocks until every sample asked for so far has been decoded; the
    // results reach the sampler on a later turn of the main event loop.
    void waitForSamples() { queue_.waitForIdle(); }

    // What identifies a sample: the file, its modification time (seconds since
    // 1970, 0 when unknown), the text's rectangle in thousandths and the
    // screen's whole size.
    static QString requestKey(const QString& path, double modifiedSeconds, const QRectF& textRect,
                              const QSizeF& screenSize);
    // The average colour of the picture under the text's rectangle (unit
    // square of the screen, from its top left), with the picture scaled to
    // fill the screen and centred. None when the file cannot be decoded or
    // the region is fully transparent. Any thread.
    static std::optional<DesktopLyricsColour> read(const QString& path, const QSizeF& screenSize,
                                                   const QRectF& textRect);

private:
    void store(std::uint32_t displayID, const QString& key, std::optional<DesktopLyricsColour> colour);
    void changedOutside();

    DesktopPicture& picture_;
    ScreenWindows& windows_;
    DesktopScreenList& screens_;
    Log log_;
    std::map<std::uint32_t, DesktopLyricsColour> colours_;
    std::map<std::uint32_t, QString> requested_;
    QList<QMetaObject::Connection> observers_;
    bool running_ = false;
    // Samples come back through this object's queued calls, which die with
    // it; the queue below is destroyed (and drained) first.
    QObject receiver_;
    SerialQueue queue_{QStringLiteral("Larkspin.wallpaperSampler")};
};

} // namespace larkspin
