#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// The Spotify and YouTube logos the source tiles and the source button draw
// in place of a symbol, looked for among the app's resources once, on first
// use, and kept for the rest of the run. A logo that is missing or empty is
// logged once and reads as absent (an empty address); the views then draw
// the source's symbol.
class BrandMarks : public QObject {
    Q_OBJECT
    // Image addresses for QML; empty while absent.
    Q_PROPERTY(QString spotifyMark READ spotifyMark CONSTANT)
    Q_PROPERTY(QString youtubeMark READ youtubeMark CONSTANT)

public:
    using LogFunction = std::function<void(const QString& message, const QString& category)>;

    static constexpr const char* spotifyFile = "Spotify_Primary_Logo_RGB_White.png";
    static constexpr const char* youtubeFile = "YouTube_Icon_Red_Digital.png";

    // Looks in `folder` (a resource folder like ":/brand", or a folder on
    // disk) and writes its misses through `log`.
    BrandMarks(LogFunction log, QString folder, QObject* parent = nullptr);

    // The app's: the bundled resources, logged through LogService.
    static BrandMarks& shared();

    QString spotifyMark() const;
    QString youtubeMark() const;

private:
    QString load(const char* file, const QString& name, const QString& category) const;

    LogFunction log_;
    QString folder_;
    mutable std::optional<QString> spotify_;
    mutable std::optional<QString> youtube_;
};

} // namespace larkspin
