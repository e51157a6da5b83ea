#pragma once

// QObject first: moc cannot read <concepts> (pulled in by TaskSlot.h) before Qt's own headers.
#include <QObject>

#include "core/async/TaskSlot.h"

#include <QColor>
#include <QCoroTask>

#include <functional>
#include <optional>

namespace larkspin {

class MiniPlayerModel;
class SettingsStore;

// The panel's accent colour, taken from the cover while "enableDynamicAccent
// FromArtwork" holds: one resolution per accent key, the newest alone
// landing (and only while its key is still the panel's); clear without a
// colour or with the setting off. The panel's backdrop glows in it.
// Main thread.
class PanelAccent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor accentColor READ accentColor NOTIFY accentColorChanged)
    // Whether the backdrop's glows show at all.
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    using Resolve = std::function<QCoro::Task<std::optional<QColor>>(QString key, QString artPath, QString artURL)>;

    PanelAccent(MiniPlayerModel& player, SettingsStore& settings, QObject* parent = nullptr);

    // The resolver's accent colour; none set: the accent stays clear.
    void setResolve(Resolve resolve);

    QColor accentColor() const { return accentColor_; }
    bool enabled() const;
    const QString& accentKey() const { return accentKey_; }

    // Recomputes the accent; it follows the cover, the source and the
    // setting by itself.
    void refreshDynamicAccent();

signals:
    void accentColorChanged();
    void enabledChanged();

private:
    QCoro::Task<> resolve(QString key, QString artPath, QString artURL, std::stop_token stop);
    void setAccentColor(const QColor& color);

    MiniPlayerModel& player_;
    SettingsStore& settings_;
    Resolve resolve_;
    QColor accentColor_ = Qt::transparent;
    QString accentKey_;
    TaskSlot accentTask_;
};

} // namespace larkspin
