#pragma once

#include <QObject>
#include <QString>

namespace larkspin {

class LocalFilesStore;
class MusicFolderChoice;
class SettingsStore;
class SettingsSwitches;

// The Local files page of the settings window: the switch, the music folder
// and its rescan and forget actions, over the settings and the local-files
// store. It keeps no state of its own.
class LocalFilesPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* switches READ switches CONSTANT)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(bool showsFolderRow READ showsFolderRow NOTIFY changed)
    Q_PROPERTY(QString folderTitle READ folderTitle NOTIFY changed)
    Q_PROPERTY(QString folderSubtitle READ folderSubtitle NOTIFY changed)
    Q_PROPERTY(QString folderValue READ folderValue NOTIFY changed)
    Q_PROPERTY(QString folderButton READ folderButton NOTIFY changed)
    Q_PROPERTY(bool showsFolderActions READ showsFolderActions NOTIFY changed)
    Q_PROPERTY(QString rescanSubtitle READ rescanSubtitle NOTIFY changed)
    Q_PROPERTY(bool rescanEnabled READ rescanEnabled NOTIFY changed)

public:
    LocalFilesPage(SettingsStore& settings, LocalFilesStore& store, MusicFolderChoice& folderChoice,
                   QObject* parent = nullptr);

    QObject* switches() const;
    QString footer() const;
    bool showsFolderRow() const;
    QString folderTitle() const;
    QString folderSubtitle() const;
    QString folderValue() const;
    QString folderButton() const;
    bool showsFolderActions() const;
    QString rescanSubtitle() const;
    bool rescanEnabled() const;

    // "Choose Folder…" / "Change…": after the chooser closes with a folder
    // set (picked now or kept), local files become the playback source.
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void rescan();
    // Forgets the folder; local files hand the playback source to YouTube.
    Q_INVOKABLE void forgetFolder();

signals:
    void changed();

private:
    struct Card;
    Card card() const;

    SettingsStore& settings_;
    LocalFilesStore& store_;
    MusicFolderChoice& folderChoice_;
    SettingsSwitches* switches_ = nullptr;
};

} // namespace larkspin
