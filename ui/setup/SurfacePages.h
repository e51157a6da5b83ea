#pragma once

#include "ui/setup/SetupGate.h"

#include <QObject>
#include <QString>

namespace larkspin {

class SettingsStore;
class StatusItem;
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
    Q_PROPERTY(bool trayIcon READ trayIcon NOTIFY changed)
    Q_PROPERTY(bool transportOffered READ transportOffered NOTIFY changed)
    Q_PROPERTY(bool notchOffered READ notchOffered CONSTANT)
public:
    // The simulated menu bar of the preview.
    static constexpr double previewMenuBarHeight = 22;

    // `item`: the status item, none for an icon in a tray (SettingsPageServices);
    // `notchOffered`: the session can show the notch, so the song can move there.
    SurfacePages(SettingsStore& settings, SetupModel& model, QObject* parent = nullptr,
                 SetupGate gate = SetupGate::untilSetupDone, const StatusItem* item = nullptr,
                 bool notchOffered = true);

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
    // The item draws no label: the song is its tip.
    bool trayIcon() const;
    // A click on the item says where in its title it landed, so a play and
    // pause glyph there can be a button.
    bool transportOffered() const;
    bool notchOffered() const { return notchOffered_; }

signals:
    void changed();

private:
    SettingsStore& settings_;
    SetupModel& model_;
    SetupGate gate_;
    const StatusItem* item_ = nullptr;
    bool notchOffered_ = true;
};

} // namespace larkspin
