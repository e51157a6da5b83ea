#pragma once

#include "ui/setup/SetupGate.h"

#include <QObject>

#include <QList>
#include <QString>
#include <QVariantList>

#include <memory>

namespace larkspin {

class Clock;
class SettingsStore;
class SetupModel;
class ShortcutRecordingController;
class ShortcutRowModel;
struct SettingsPageServices;

// The Gestures and Keyboard shortcuts pages: the Trackpad card's rule, the
// thirteen shortcut rows in three groups over one recording controller,
// "Restore defaults", and the two pill rows' subtitles. The switches bind to
// the settings object in the QML. A recording never outlives the page.
class ShortcutsPages : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)
    Q_PROPERTY(bool showsTrackpad READ showsTrackpad NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    Q_PROPERTY(bool restoreEnabled READ restoreEnabled NOTIFY changed)
    Q_PROPERTY(QString quickSearchSubtitle READ quickSearchSubtitle NOTIFY changed)
    Q_PROPERTY(QString recognitionSubtitle READ recognitionSubtitle NOTIFY changed)
    Q_PROPERTY(bool offersRecognition READ offersRecognition CONSTANT)
public:
    ShortcutsPages(SettingsStore& settings, SetupModel& model, const SettingsPageServices& services, Clock& clock,
                   QObject* parent = nullptr, SetupGate gate = SetupGate::untilSetupDone);
    ~ShortcutsPages() override;

    QObject* settingsObject() const;
    bool showsTrackpad() const;
    // Lists of rows (ShortcutRowModel), one list per group.
    QVariantList groups() const;
    const QList<ShortcutRowModel*>& rows() const { return rows_; }
    bool restoreEnabled() const;
    QString quickSearchSubtitle() const;
    QString recognitionSubtitle() const;
    bool offersRecognition() const;
    ShortcutRecordingController& recording() { return *recording_; }

    Q_INVOKABLE void restoreDefaults();
    // The Keyboard shortcuts page went off screen.
    void pageLeft();

signals:
    void changed();

private:
    SettingsStore& settings_;
    SetupModel& model_;
    SetupGate gate_;
    const SettingsPageServices& services_;
    std::unique_ptr<ShortcutRecordingController> recording_;
    QList<ShortcutRowModel*> rows_;
    QList<int> rowGroups_; // each row's group on the page, beside rows_
};

} // namespace larkspin
