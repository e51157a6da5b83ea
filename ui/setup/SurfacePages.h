#pragma once

#include "ui/setup/SetupGate.h"

#include <QObject>
#include <QString>

namespace larkspin {

class SettingsStore;
class SetupModel;

// The Notch and Menu bar pages: where the song shows, set from either side
// (the two switches mirror one setting), the notch preview, and the artist
// style with its sample line. The other switches bind to the settings
// object in the QML.
class SurfacePages : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)
    Q_PROPERTY(bool showsContent READ showsContent NOTIFY changed)
    Q_PROPERTY(bool songInNotch READ songInNotch WRITE setSongInNotch NOTIFY changed)
    Q_PROPERTY(bool songInMenuBar READ songInMenuBar WRITE setSongInMenuBar NOTIFY changed)
    Q_PROPERTY(QString notchFooter READ notchFooter NOTIFY changed)
    Q_PROPERTY(QString menuBarFooter READ menuBarFooter NOTIFY changed)
    Q_PROPERTY(QString artistStyle READ artistStyle WRITE setArtistStyle NOTIFY changed)
    Q_PROPERTY(QString artistFooter READ artistFooter NOTIFY changed)
    Q_PROPERTY(bool previewInNotch READ previewInNotch NOTIFY changed)
    Q_PROPERTY(bool previewShowsArtwork READ previewShowsArtwork NOTIFY changed)
    Q_PROPERTY(bool previewShowsLyrics READ previewShowsLyrics NOTIFY changed)
    Q_PROPERTY(double previewNotchWidth READ previewNotchWidth NOTIFY changed)
    Q_PROPERTY(double previewNotchHeight READ previewNotchHeight NOTIFY changed)
    Q_PROPERTY(QString previewAccessibleText READ previewAccessibleText NOTIFY changed)
    Q_PROPERTY(bool trayIcon READ trayIcon CONSTANT)
public:
    // The simulated menu bar of the preview.
    static constexpr double previewMenuBarHeight = 22;

    // `trayIcon`: the status item is a tray icon (SettingsPageServices).
    SurfacePages(SettingsStore& settings, SetupModel& model, QObject* parent = nullptr,
                 SetupGate gate = SetupGate::untilSetupDone, bool trayIcon = false);

    QObject* settingsObject() const;
    bool showsContent() const;
    bool songInNotch() const;
    void setSongInNotch(bool on);
    bool songInMenuBar() const { return !songInNotch(); }
    void setSongInMenuBar(bool on) { setSongInNotch(!on); }
    QString notchFooter() const;
    QString menuBarFooter() const;
    // The stored form of the menu bar text style.
    QString artistStyle() const;
    void setArtistStyle(const QString& style);
    QString artistFooter() const;
    bool previewInNotch() const;
    bool previewShowsArtwork() const;
    bool previewShowsLyrics() const;
    double previewNotchWidth() const;
    double previewNotchHeight() const;
    QString previewAccessibleText() const;
    bool trayIcon() const { return trayIcon_; }

signals:
    void changed();

private:
    SettingsStore& settings_;
    SetupModel& model_;
    SetupGate gate_;
    bool trayIcon_ = false;
};

} // namespace larkspin
