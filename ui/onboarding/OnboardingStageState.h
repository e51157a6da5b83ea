#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include <QString>
#include <QVariantMap>

namespace larkspin {

class OnboardingFlow;
class OnboardingPlayback;
class SettingsStore;

// The picture at the top of the first-run card: where the players stand, the
// waiting, hidden and live looks, and the live song. It reads the card it
// belongs to; the QML reads it as the card's `stage`. Main thread.
class OnboardingStageState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool attached READ attached NOTIFY changed)
    Q_PROPERTY(QString sourceGlyph READ sourceGlyph NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(bool hidden READ hidden NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(QString liveTitle READ liveTitle NOTIFY changed)
    Q_PROPERTY(QString liveArtist READ liveArtist NOTIFY changed)
    // The live song's cover (OnboardingCoverProvider), "" without one.
    Q_PROPERTY(QString liveArtwork READ liveArtwork NOTIFY changed)

public:
    OnboardingStageState(const OnboardingFlow& card, SettingsStore& settings, OnboardingPlayback& playback,
                         QObject* parent = nullptr);

    // Where the stage draws its players at this size (OnboardingSurfacePolicy).
    Q_INVOKABLE QVariantMap layout(double width, double height) const;

    bool attached() const;
    QString sourceGlyph() const;
    bool waiting() const;
    bool hidden() const;
    bool live() const;
    QString liveTitle() const;
    QString liveArtist() const;
    QString liveArtwork() const;

signals:
    void changed();

private:
    const OnboardingFlow& card_;
    SettingsStore& settings_;
    OnboardingPlayback& playback_;
};

} // namespace larkspin
