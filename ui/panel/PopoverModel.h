#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include "ui/panel/AdCountdownCoverModel.h"
#include "ui/panel/SeekRowPolicy.h"

#include <functional>
#include <optional>

namespace larkspin {

class MiniPlayerModel;

// What the popover layout reads beyond the player model: the source menu
// (its entries, the chip and the nudge dot) and the ad presentation that
// replaces the cover, the titles, the heart and the lyrics button while a
// YouTube ad plays. Derived from each reading of the player model, which
// owns it. Main thread.
class PopoverModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double contentWidth READ contentWidth CONSTANT)
    Q_PROPERTY(double coverSide READ coverSide CONSTANT)
    Q_PROPERTY(double volumeTopInset READ volumeTopInset CONSTANT)
    Q_PROPERTY(double applePillMaxWidth READ applePillMaxWidth CONSTANT)
    // The menu's entries, in order: {source, label, icon, checked}.
    Q_PROPERTY(QVariantList sourceOptions READ sourceOptions NOTIFY changed)
    Q_PROPERTY(QString sourceChipIcon READ sourceChipIcon NOTIFY changed)
    Q_PROPERTY(QString sourceChipHelp READ sourceChipHelp NOTIFY changed)
    // The selected source's display name ("Local Files").
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY changed)
    Q_PROPERTY(bool showsNudgeDot READ showsNudgeDot NOTIFY changed)
    Q_PROPERTY(bool adUp READ adUp NOTIFY changed)
    Q_PROPERTY(QString adTitle READ adTitle NOTIFY changed)
    Q_PROPERTY(QString adSubtitle READ adSubtitle NOTIFY changed)
    Q_PROPERTY(bool adShowsHeart READ adShowsHeart NOTIFY changed)
    Q_PROPERTY(bool adLyricsDisabled READ adLyricsDisabled NOTIFY changed)
    Q_PROPERTY(bool adSpeedDisabled READ adSpeedDisabled NOTIFY changed)
    // The seek row: live unless the song is too short or an ad rests it.
    Q_PROPERTY(bool seekLive READ seekLive NOTIFY seekChanged)
    Q_PROPERTY(bool seekRests READ seekRests NOTIFY changed)
    Q_PROPERTY(QString seekElapsed READ seekElapsed NOTIFY seekChanged)
    Q_PROPERTY(QString seekRemaining READ seekRemaining NOTIFY seekChanged)
    Q_PROPERTY(double seekBarWidth READ seekBarWidth NOTIFY seekChanged)
    // The ad countdown cover's model; shows the last presentation.
    Q_PROPERTY(QObject* adCover READ adCover CONSTANT)

public:
    explicit PopoverModel(MiniPlayerModel& player, std::function<void()> openYouTube);

    double contentWidth() const;
    double coverSide() const;
    double volumeTopInset() const;
    double applePillMaxWidth() const;

    QVariantList sourceOptions() const { return sourceOptions_; }
    QString sourceChipIcon() const { return chipIcon_; }
    QString sourceChipHelp() const { return chipHelp_; }
    QString sourceName() const { return sourceName_; }
    bool showsNudgeDot() const { return nudgeDot_; }

    bool adUp() const { return ad_.has_value(); }
    QString adTitle() const { return ad_ ? ad_->title : QString(); }
    QString adSubtitle() const { return ad_ ? ad_->subtitle : QString(); }
    bool adShowsHeart() const { return ad_ && ad_->showsHeart; }
    bool adLyricsDisabled() const { return ad_ && ad_->lyricsDisabled; }
    bool adSpeedDisabled() const { return ad_ && ad_->speedDisabled; }
    QObject* adCover() { return &adCover_; }

    bool seekLive() const { return seek_.live; }
    bool seekRests() const { return ad_ && ad_->seekBarRests; }
    QString seekElapsed() const { return seek_.elapsed; }
    QString seekRemaining() const { return seek_.remaining; }
    double seekBarWidth() const { return seek_.barWidth; }

    // A menu entry chosen: another source than the selected one is selected
    // (with the haptic); the ticked one changes nothing.
    Q_INVOKABLE void chooseSource(const QString& sourceName);

signals:
    void changed();
    // The seek row's texts: with every position tick and drag.
    void seekChanged();

private:
    void follow();
    void followSeek();

    MiniPlayerModel& player_;
    AdCountdownCoverModel adCover_;
    QVariantList sourceOptions_;
    QString chipIcon_;
    QString chipHelp_;
    QString sourceName_;
    bool nudgeDot_ = false;
    std::optional<AdCountdownPolicy::Presentation> ad_;
    SeekRowPolicy::SeekRow seek_;
};

} // namespace larkspin
