#pragma once

// QObject first: moc cannot read <concepts> (pulled in by TaskSlot.h) before Qt's own headers.
#include <QObject>
#include <QQmlParserStatus>

#include "artwork/ArtworkResult.h"
#include "core/Track.h"
#include "core/async/TaskSlot.h"
#include "ui/librarypage/LibraryPageModel.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>
#include <stop_token>

namespace larkspin {

// What one song row finds beyond its own cover: for the Music source the
// song's artwork from the artwork service, for the YouTube source with the
// Apple artwork preference a catalogue answer that passes the row's match
// test (it replaces the row's cover and title), and for a favourites row the
// favourites store's refresh of the stored artwork. One run per row at a time,
// restarted when the row's identity key changes and cancelled when the row
// goes or the page leaves the screen; a cancelled run writes nothing. Each
// look-up happens once per row until the track or the settings it depends on
// change, with a single retry by title alone 0.9 s after a refused answer.
class RowArtworkImprovement : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(larkspin::LibraryPageModel* page READ page WRITE setPage NOTIFY inputsChanged)
    Q_PROPERTY(QVariant track READ trackValue WRITE setTrackValue NOTIFY inputsChanged)
    Q_PROPERTY(bool favouritesRow READ favouritesRow WRITE setFavouritesRow NOTIFY inputsChanged)
    Q_PROPERTY(bool libraryIcon READ libraryIcon WRITE setLibraryIcon NOTIFY inputsChanged)
    Q_PROPERTY(bool improved READ improved NOTIFY displayChanged)
    Q_PROPERTY(QString artURL READ artURL NOTIFY displayChanged)
    Q_PROPERTY(QString displayTitle READ displayTitle NOTIFY displayChanged)
public:
    static constexpr Clock::Duration retryDelay{900};

    explicit RowArtworkImprovement(QObject* parent = nullptr);
    ~RowArtworkImprovement() override;

    LibraryPageModel* page() const { return page_; }
    void setPage(LibraryPageModel* page);
    const Track& track() const { return track_; }
    QVariant trackValue() const { return QVariant::fromValue(track_); }
    void setTrackValue(const QVariant& value);
    void setTrack(const Track& track);
    bool favouritesRow() const { return favouritesRow_; }
    void setFavouritesRow(bool on);
    bool libraryIcon() const { return libraryIcon_; }
    void setLibraryIcon(bool on);

    // A catalogue answer or a Music cover was found.
    bool improved() const { return resolved_.has_value() || !musicArtURL_.isEmpty(); }
    // The cover and title the row draws with what was found.
    QString artURL() const;
    QString displayTitle() const;
    const std::optional<ArtworkResult>& resolved() const { return resolved_; }
    int retryCount() const { return retryCount_; }

    void classBegin() override { complete_ = false; }
    void componentComplete() override;

signals:
    void inputsChanged();
    void displayChanged();

private:
    void contextChanged();
    void resetAll();
    void resetCatalogue();
    void restart();
    QCoro::Task<> run(Track track, LibraryPageModel::ArtworkContext context, std::stop_token stop);
    QCoro::Task<> improveMusic(Track track, RowArtworkLookup& lookup, std::stop_token stop);
    QCoro::Task<> improveYouTube(Track track, RowArtworkLookup& lookup, Clock& clock, std::stop_token stop);
    void accept(const ArtworkResult& result);

    QPointer<LibraryPageModel> page_;
    QMetaObject::Connection contextConnection_;
    Track track_;
    bool favouritesRow_ = false;
    bool libraryIcon_ = false;
    bool complete_ = true;
    // The context the row's state was last reset for.
    std::optional<PlaybackSource> lastSource_;
    std::optional<bool> lastYouTubePreferred_;

    std::optional<ArtworkResult> resolved_;
    QString musicArtURL_;
    bool didRequest_ = false;
    bool didRequestMusicArt_ = false;
    int retryCount_ = 0;
    QString runKey_;
    TaskSlot task_;
};

} // namespace larkspin
