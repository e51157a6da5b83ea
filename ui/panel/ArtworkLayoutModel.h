#pragma once

// QObject first: moc cannot read <concepts> (pulled in by TaskSlot.h) before Qt's own headers.
#include <QObject>

#include "core/async/TaskSlot.h"
#include "ui/panel/MotionArtwork.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class FloatingControlsModel;
class MiniPlayerModel;

// The artwork layout's state and reactions beside the player model it reads:
// the pointer over the panel and the flags it drives, the seek row's texts,
// the cover's brightness (which sets the lyrics dim), the drift of the still
// cover, the motion video asked for the shown song and its attribution, and
// the layout's log line. QML places and animates; it calls appear() and
// disappear() as the layout comes and goes. Main thread.
class ArtworkLayoutModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pointerInsidePanel READ pointerInsidePanel WRITE setPointerInsidePanel NOTIFY hoverChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY hoverChanged)
    Q_PROPERTY(bool textVisible READ textVisible NOTIFY textChanged)
    Q_PROPERTY(bool showsLoadingStatus READ showsLoadingStatus NOTIFY textChanged)
    Q_PROPERTY(bool seekLive READ seekLive NOTIFY seekChanged)
    Q_PROPERTY(QString elapsedText READ elapsedText NOTIFY seekChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY seekChanged)
    Q_PROPERTY(double artworkAverageLuma READ artworkAverageLuma NOTIFY lumaChanged)
    Q_PROPERTY(double lyricsDim READ lyricsDim NOTIFY lumaChanged)
    Q_PROPERTY(bool artworkDriftActive READ artworkDriftActive NOTIFY driftChanged)
    Q_PROPERTY(QString attributionURL READ attributionURL NOTIFY attributionChanged)
    // The motion video shown over the cover; empty while none is.
    Q_PROPERTY(QString motionURL READ motionURL NOTIFY attributionChanged)

public:
    using Luminance = std::function<QCoro::Task<std::optional<double>>(QString key, QString artPath, QString artURL)>;
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Seams {
        // The cover's average brightness (0 black to 1 white); none when
        // the image cannot be read. None wired: the brightness stays.
        Luminance averageLuminance;
        // Writes one line of the app's log.
        Log log;
    };

    static constexpr double initialLuma = 0.35;

    explicit ArtworkLayoutModel(MiniPlayerModel& player, QObject* parent = nullptr);
    ~ArtworkLayoutModel() override;

    void setSeams(Seams seams);
    // Replaces the stand-in that never finds a video (the application hands
    // its MotionArtworkController); `motion` outlives this model.
    void setMotionArtwork(MotionArtwork& motion);

    bool pointerInsidePanel() const { return pointerInside_; }
    void setPointerInsidePanel(bool inside);
    // The hover controls show while the pointer is over the panel, or the
    // floating row is up or on its way.
    bool controlsVisible() const;
    bool floatingControlsVisible() const { return floatingControlsVisible_; }
    void setFloatingControlsVisible(bool visible);
    // The floating row whose content keeps the controls up while it shows;
    // it outlives this model or says so by going.
    void setFloatingControls(FloatingControlsModel* row);
    bool textVisible() const;
    bool showsLoadingStatus() const;
    bool seekLive() const;
    QString elapsedText() const;
    QString remainingText() const;
    double artworkAverageLuma() const { return luma_; }
    double lyricsDim() const;
    bool artworkDriftActive() const { return driftActive_; }
    QString attributionURL() const;
    QString motionURL() const { return motion_->activeURL(); }

    // The seek bar's width in a row `rowWidth` wide.
    Q_INVOKABLE static double seekBarWidth(double rowWidth);
    Q_INVOKABLE static double toolOpacity(bool controlsVisible, bool lyricsMode);
    Q_INVOKABLE static double playlistsOpacity(bool controlsVisible, bool lyricsMode);
    Q_INVOKABLE static double closeOpacity(bool controlsVisible, bool lyricsMode);
    Q_INVOKABLE static double attributionLimit(double layoutWidth);
    Q_INVOKABLE static bool attributionShows(double limit);

    // The layout came on screen: measures the cover, asks for the song's
    // video and starts or stops the drift; from now on follows the song.
    Q_INVOKABLE void appear();
    // The layout left the screen: the video stops.
    Q_INVOKABLE void disappear();
    // The motion video could not be played: it goes, and the same song is
    // not tried again.
    Q_INVOKABLE void motionFailed();
    // Opens the attribution page when it is a web address.
    Q_INVOKABLE void openAttribution();
    Q_INVOKABLE void logArtworkLayout(double width);

    void refreshArtworkLuma();
    void refreshArtworkDrift(bool playing);

signals:
    void hoverChanged();
    void textChanged();
    void seekChanged();
    void lumaChanged();
    void driftChanged();
    void attributionChanged();

private:
    // What the reactions compare between two readings of the player.
    struct Followed {
        QString refreshURL;
        QString lumaKey;
        PlaybackSource source = PlaybackSource::youtube;
        QString trackIdentity;
        QString state;
        bool motionEnabled = false;
        bool motionRendering = false;
        bool reduceMotion = false;
    };

    Followed followed() const;
    void follow();
    void refreshMotionArtwork();
    QCoro::Task<> measure(QString key, QString artPath, QString artURL, std::stop_token stop);

    MiniPlayerModel& player_;
    NoMotionArtwork noMotion_;
    MotionArtwork* motion_ = &noMotion_;
    QMetaObject::Connection motionChanged_;
    Seams seams_;
    bool pointerInside_ = false;
    bool floatingControlsVisible_ = false;
    QPointer<FloatingControlsModel> floatingRow_;
    QMetaObject::Connection floatingRowChanged_;
    bool shown_ = false;
    Followed last_;
    double luma_ = initialLuma;
    bool driftActive_ = false;
    TaskSlot lumaTask_;
};

} // namespace larkspin
