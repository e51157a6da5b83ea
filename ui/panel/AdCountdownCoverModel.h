#pragma once

#include "ui/panel/AdCountdownPolicy.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// What the ad countdown cover (AdCountdownCover.qml) shows: one presentation
// of AdCountdownPolicy as properties, the skip line to announce when its
// status turns showing, and the Open YouTube button's action.
class AdCountdownCoverModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ringLabel READ ringLabel NOTIFY changed)
    Q_PROPERTY(bool hasTimeLeft READ hasTimeLeft NOTIFY changed)
    Q_PROPERTY(QString timeLeft READ timeLeft NOTIFY changed)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString coverLine READ coverLine NOTIFY changed)
    Q_PROPERTY(int skipStatus READ skipStatus NOTIFY changed)
    Q_PROPERTY(bool hasSkipLine READ hasSkipLine NOTIFY changed)
    Q_PROPERTY(QString skipLine READ skipLine NOTIFY changed)
    Q_PROPERTY(bool offersOpenYouTube READ offersOpenYouTube NOTIFY changed)
    Q_PROPERTY(QString openYouTubeHelp READ openYouTubeHelp NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY changed)
public:
    explicit AdCountdownCoverModel(std::function<void()> onOpenYouTube, QObject* parent = nullptr);

    // Shows `presentation`; the first one counts as the cover appearing.
    void setPresentation(const AdCountdownPolicy::Presentation& presentation);

    QString ringLabel() const { return p_.ringLabel; }
    bool hasTimeLeft() const { return p_.timeLeft.has_value(); }
    QString timeLeft() const { return p_.timeLeft.value_or(QString()); }
    bool hasProgress() const { return p_.progress.has_value(); }
    double progress() const { return p_.progress.value_or(0); }
    QString coverLine() const { return p_.coverLine; }
    int skipStatus() const { return static_cast<int>(p_.skipStatus); }
    bool hasSkipLine() const { return p_.skipLine.has_value(); }
    QString skipLine() const { return p_.skipLine.value_or(QString()); }
    bool offersOpenYouTube() const { return p_.offersOpenYouTube; }
    QString openYouTubeHelp() const { return p_.openYouTubeHelp; }
    QString accessibilityLabel() const { return p_.accessibilityLabel; }

    Q_INVOKABLE void openYouTube();

signals:
    void changed();
    // The line a screen reader should say now. Qt has no announcement call
    // here yet; whoever can speak connects to this.
    void announce(const QString& line);

private:
    std::function<void()> onOpenYouTube_;
    AdCountdownPolicy::Presentation p_;
    bool shown_ = false;
};

} // namespace larkspin
