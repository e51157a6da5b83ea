/*
 * Turns the desktop picture under a display's lyrics into one average colour without blocking the
 * main thread. colour() builds a key from the file, its modification time, the text rectangle and
 * the screen size, hands read() to the serial queue when the key differs from the display's last
 * one, and answers with what is stored meanwhile. The result returns through receiver_ to store(),
 * which drops it if its key is no longer current and otherwise updates colours_ and calls
 * onChange. The queued work touches neither the maps nor running_, so they need no lock.
 */
#include "desktoplyrics/DesktopWallpaperSampler.h"

#include "core/async/NextTurn.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"
#include "logging/LogService.h"
#include "platform/DesktopPicture.h"
#include "platform/ScreenWindows.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace larkspin {

namespace {

// Truncated toward zero like the key's other whole numbers; what is not a
// finite number counts as 0 rather than as undefined behaviour.
qint64 truncated(double value)
{
    // The clamp keeps the cast inside qint64's range, since converting a larger double is
    // undefined. 123.9 gives 123 and -0.5 gives 0.
    return std::isfinite(value) ? static_cast<qint64>(std::clamp(value, -1e15, 1e15)) : 0;
}

// The size to decode at: the longest side at most sampleSide, never up.
QSize sampleSize(const QSize& full)
{
    const int longest = std::max(full.width(), full.height());
    if (longest <= DesktopWallpaperSampler::sampleSide) {
        return full;
    }
    const double scale = double(DesktopWallpaperSampler::sampleSide) / longest;
    // A 3840x2160 picture has scale 1/60 and becomes 64x36. A very flat one such as 6400x10 would
    // round to a height of 0, so each side is held at 1 or more.
    return {std::max(1, int(std::lround(full.width() * scale))), std::max(1, int(std::lround(full.height() * scale)))};
}

// Where the text's rectangle lies on the picture when the picture is scaled
// to fill the screen and centred, cropping what overhangs.
QRectF regionOnPicture(const QRectF& textRect, const QSizeF& screenSize, const QSize& picture)
{
    if (!(screenSize.width() > 0 && screenSize.height() > 0)) {
        return textRect;
    }
    // The larger ratio makes the picture cover both sides. A 64x64 picture on a 1600x1000 screen
    // gives k = 25, fx = 1 and fy = 1000 / 1600 = 0.625, so my = 0.1875 is cropped at top and
    // bottom; text at y 0.8 then lies at 0.6875 on the picture.
    const double k = std::max(screenSize.width() / picture.width(), screenSize.height() / picture.height());
    const double fx = screenSize.width() / (k * picture.width());
    const double fy = screenSize.height() / (k * picture.height());
    const double mx = (1 - fx) * 0.5;
    const double my = (1 - fy) * 0.5;
    return {textRect.x() * fx + mx, textRect.y() * fy + my, textRect.width() * fx, textRect.height() * fy};
}

} // namespace

DesktopWallpaperSampler::DesktopWallpaperSampler(DesktopPicture& picture, ScreenWindows& windows,
                                                 DesktopScreenList& screens, Log log)
    : picture_(picture), windows_(windows), screens_(screens), log_(std::move(log))
{
    if (!log_) {
        log_ = [](const QString& message, const QString& category) { LogService::shared().log(message, category); };
    }
}

DesktopWallpaperSampler::~DesktopWallpaperSampler()
{
    stop();
}

void DesktopWallpaperSampler::start()
{
    // A second round of connections would call onChange twice for each change.
    if (running_) {
        return;
    }
    running_ = true;
    // The signals start no sample themselves. They only reach onChange; sampling waits for the
    // next colour() call that finds a different key.
    const auto changed = [this] { changedOutside(); };
    observers_ << QObject::connect(&picture_, &DesktopPicture::changed, &receiver_, changed)
               << QObject::connect(&windows_, &ScreenWindows::currentWorkspaceChanged, &receiver_, changed)
               << QObject::connect(&screens_, &DesktopScreenList::changed, &receiver_, changed);
}

void DesktopWallpaperSampler::stop()
{
    for (const QMetaObject::Connection& observer : std::as_const(observers_)) {
        QObject::disconnect(observer);
    }
    observers_.clear();
    colours_.clear();
    // With its request forgotten, a result still on its way is dropped by store(), even after a
    // new start(), unless the same key has been asked for again by then.
    requested_.clear();
    running_ = false;
}

std::optional<DesktopLyricsColour> DesktopWallpaperSampler::colour(std::uint32_t displayID,
                                                                   const DesktopScreen& screen,
                                                                   const FrameRect& textRect)
{
    const auto stored = [&]() -> std::optional<DesktopLyricsColour> {
        const auto it = colours_.find(displayID);
        return it == colours_.end() ? std::nullopt : std::optional(it->second);
    };
    if (!running_) {
        return stored();
    }
    // Without a picture file the last colour stays in use and no request is recorded.
    const std::optional<QString> path = picture_.pictureFile(screen.name);
    if (!path) {
        return stored();
    }
    const QDateTime modified = QFileInfo(*path).fileTime(QFileDevice::FileModificationTime);
    const double modifiedSeconds = modified.isValid() ? modified.toMSecsSinceEpoch() / 1000.0 : 0;
    const QRectF rect = QRectF(textRect.x, textRect.y, textRect.width, textRect.height).normalized();
    const QSizeF screenSize(screen.frame.width, screen.frame.height);
    const QString key = requestKey(*path, modifiedSeconds, rect, screenSize);
    // The first lookup inserts an empty string, which no key equals because keys contain
    // separators. A failed sample keeps its key too, so an unreadable file is not tried again
    // until part of the key changes.
    if (requested_[displayID] == key) {
        return stored();
    }
    // Recorded before queuing, so repeated calls during the decoding do not queue the same work
    // again.
    requested_[displayID] = key;
    queue_.async([this, displayID, key, path = *path, screenSize, rect] {
        auto sampled = read(path, screenSize, rect);
        onNextTurn(&receiver_, [this, displayID, key, sampled] { store(displayID, key, sampled); });
    });
    return stored();
}

void DesktopWallpaperSampler::store(std::uint32_t displayID, const QString& key,
                                    std::optional<DesktopLyricsColour> colour)
{
    const auto request = requested_.find(displayID);
    if (!running_ || request == requested_.end() || request->second != key) {
        return; // stopped since, or a newer request is under way
    }
    const auto old = colours_.find(displayID);
    const std::optional<DesktopLyricsColour> before =
        old == colours_.end() ? std::nullopt : std::optional(old->second);
    if (before == colour) {
        return;
    }
    if (colour) {
        colours_[displayID] = *colour;
    } else {
        // A failed read removes the old colour, which belonged to an earlier request.
        colours_.erase(displayID);
    }
    log_(QStringLiteral("desktop: wallpaper sampled display=%1 read=%2")
             .arg(displayID)
             .arg(colour ? QStringLiteral("true") : QStringLiteral("false")),
         QStringLiteral("desktop"));
    // Comes after the map is updated, so a colour() call made from within onChange already gets
    // the new value.
    changedOutside();
}

void DesktopWallpaperSampler::changedOutside()
{
    if (onChange) {
        onChange();
    }
}

QString DesktopWallpaperSampler::requestKey(const QString& path, double modifiedSeconds, const QRectF& textRect,
                                            const QSizeF& screenSize)
{
    return QStringLiteral("%1|%2|%3,%4,%5,%6|%7x%8")
        .arg(path, QString::number(modifiedSeconds, 'f', 3))
        .arg(truncated(textRect.x() * 1000))
        .arg(truncated(textRect.y() * 1000))
        .arg(truncated(textRect.width() * 1000))
        .arg(truncated(textRect.height() * 1000))
        .arg(truncated(screenSize.width()))
        .arg(truncated(screenSize.height()));
}

std::optional<DesktopLyricsColour> DesktopWallpaperSampler::read(const QString& path, const QSizeF& screenSize,
                                                                 const QRectF& textRect)
{
    // Only a plain file: a FIFO or a device would hold the queue forever.
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    QImageReader reader(path);
    // The turn is applied by read(), while reader.size() describes the picture as stored. A
    // rotated photo can therefore come out with its sides swapped, which is why the steps below
    // measure the decoded image.
    reader.setAutoTransform(true);
    // The declared size decides the decoding size before anything is
    // decoded, so a huge picture is never decoded whole; a header that lies
    // about it meets the reader's allocation limit.
    const QSize full = reader.size();
    // An unknown size is reported as -1 by -1 and stops here. The product is taken in 64 bits
    // because two int sides can overflow; 10000x10000 just passes.
    if (full.width() < 1 || full.height() < 1 || qint64(full.width()) * full.height() > maxPicturePixels) {
        return std::nullopt;
    }
    reader.setScaledSize(sampleSize(full));
    const QImage decoded = reader.read();
    if (decoded.isNull() || decoded.width() < 1 || decoded.height() < 1) {
        return std::nullopt;
    }
    // Fixes the byte order and four bytes per pixel that the copied buffer relies on, whatever
    // format the file decoded to.
    const QImage image = decoded.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int width = image.width();
    const int height = image.height();
    const qsizetype row = qsizetype(width) * 4;
    std::vector<std::uint8_t> rgba(std::size_t(row) * height);
    for (int y = 0; y < height; ++y) {
        std::copy_n(image.constScanLine(y), row, rgba.data() + qsizetype(y) * row);
    }
    return DesktopLyricsCinema::averageColour(rgba.data(), rgba.size(), width, height,
                                                  regionOnPicture(textRect, screenSize, image.size()));
}

} // namespace larkspin
