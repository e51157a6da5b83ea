#pragma once

#include <QObject>

#include "core/async/Clock.h"
#include "shortcuts/HotKeyAction.h"
#include "shortcuts/HotKeyChord.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace larkspin {

class AccessibilityAnnouncer;
class HapticFeedback;
class SettingsStore;
class ShortcutRecordingController;

// What one shortcut row shows and does, in either of its two styles: the
// settings page's row (status line, caps, switch) and the onboarding row
// (warning or confirmation, caps, reset button). Derives everything from
// the recording controller, the hot-key manager and the settings on every
// change; keeps only the onboarding row's "Saved" (1.2 s on the clock) and
// its shake count. Main thread.
class ShortcutRowModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString action READ actionName CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(bool onboardingStyle READ onboardingStyle CONSTANT)
    Q_PROPERTY(bool proved READ proved WRITE setProved NOTIFY changed)
    Q_PROPERTY(bool steady READ steady WRITE setSteady NOTIFY changed)
    Q_PROPERTY(bool recording READ recording NOTIFY changed)
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
    Q_PROPERTY(bool on READ isOn NOTIFY changed)
    Q_PROPERTY(QStringList chordCaps READ chordCaps NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusTooltip READ statusTooltip NOTIFY changed)
    Q_PROPERTY(QString warningText READ warningText NOTIFY changed)
    Q_PROPERTY(QString confirmationText READ confirmationText NOTIFY changed)
    Q_PROPERTY(QString capsText READ capsText NOTIFY changed)
    Q_PROPERTY(double capsOpacity READ capsOpacity NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel CONSTANT)
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY changed)
    Q_PROPERTY(QString accessibilityHint READ accessibilityHint CONSTANT)
    Q_PROPERTY(bool resetVisible READ resetVisible NOTIFY changed)
    Q_PROPERTY(QString resetAccessibilityLabel READ resetAccessibilityLabel CONSTANT)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(int nudges READ nudges NOTIFY nudgesChanged)
    Q_PROPERTY(QStringList held READ held NOTIFY changed)
    Q_PROPERTY(bool pulse READ pulse NOTIFY changed)
public:
    enum class Style { settings, onboarding };

    struct Collaborators {
        ShortcutRecordingController& controller;
        SettingsStore& settings;
        Clock& clock;
        AccessibilityAnnouncer& announcer;
        HapticFeedback& haptics;
    };

    static constexpr Clock::Duration savedDuration{1200};

    ShortcutRowModel(Collaborators collaborators, HotKeyAction action, QString label, QString icon, Style style,
                     QObject* parent = nullptr);
    ~ShortcutRowModel() override;

    QString actionName() const { return toString(action_); }
    const QString& label() const { return label_; }
    const QString& icon() const { return icon_; }
    bool onboardingStyle() const { return style_ == Style::onboarding; }
    bool proved() const { return proved_; }
    void setProved(bool value);
    bool steady() const { return steady_; }
    void setSteady(bool value);

    bool recording() const;
    bool unavailable() const;
    // The shortcut is not switched off.
    bool isOn() const;
    // The chord as key caps ({"Ctrl", "Alt", "M"}); empty while switched off.
    QStringList chordCaps() const;
    // Settings style: the orange line beside the caps, and its tooltip.
    QString statusText() const;
    QString statusTooltip() const;
    // Onboarding style: the warning, else the confirmation.
    QString warningText() const;
    QString confirmationText() const;
    // The one cap drawn instead of the chord ("Press keys", "Off"); empty
    // when the chord's caps show.
    QString capsText() const;
    double capsOpacity() const;
    QString tooltip() const;
    QString accessibilityLabel() const { return label_ + QStringLiteral(" shortcut"); }
    QString accessibilityValue() const;
    QString accessibilityHint() const;
    bool resetVisible() const;
    QString resetAccessibilityLabel() const { return QStringLiteral("Reset ") + label_; }
    bool saved() const { return saved_; }
    int nudges() const { return nudges_; }
    QStringList held() const;
    bool pulse() const;

    Q_INVOKABLE void startRecording();
    // The switch was flipped by the user.
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void reset();

signals:
    void changed();
    void nudgesChanged();

private:
    std::optional<HotKeyChord> chord() const;
    QString note() const;
    QString unavailableText() const;
    bool asksTheDesktop() const;
    std::optional<HotKeyAction> clash() const;
    void onConfirmed();
    void onPress();
    void announce(const QString& text);

    Collaborators c_;
    HotKeyAction action_;
    QString label_;
    QString icon_;
    Style style_;
    bool proved_ = false;
    bool steady_ = false;
    bool saved_ = false;
    int nudges_ = 0;
    Clock::TimerHandle savedTimer_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
