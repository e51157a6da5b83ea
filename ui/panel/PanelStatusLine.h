#pragma once

#include "ui/chrome/PropertyGroups.h"

#include <QObject>
#include <QString>

namespace larkspin {

class MiniPlayerModel;
class NowPlayingService;

// The panel's status: the small status line of the compact and popover
// layouts and the stack (message, detail, action) that stands in for the
// subtitle while the coordinator has something to say. Read from the player
// model's inputs; `changed` goes out when one of its values reads
// differently after the model's inputs change. The player model's `status`.
class PanelStatusLine : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString statusCase READ statusCase NOTIFY changed)
    Q_PROPERTY(QString statusLineText READ statusLineText NOTIFY changed)
    // Whether the status mark belongs beside the song's artist line.
    Q_PROPERTY(bool markBesideSong READ markBesideSong NOTIFY changed)
    Q_PROPERTY(bool hasStatusDisplay READ hasStatusDisplay NOTIFY changed)
    Q_PROPERTY(QString statusPrimary READ statusPrimary NOTIFY changed)
    Q_PROPERTY(QString statusSecondary READ statusSecondary NOTIFY changed)
    Q_PROPERTY(bool statusIsIdle READ statusIsIdle NOTIFY changed)
    Q_PROPERTY(QString statusActionTitle READ statusActionTitle NOTIFY changed)
    Q_PROPERTY(QString statusActionHelp READ statusActionHelp NOTIFY changed)

public:
    PanelStatusLine(const MiniPlayerModel& player, NowPlayingService& nowPlaying, QObject* parent);

    QString statusCase() const;
    QString statusLineText() const;
    bool markBesideSong() const;
    bool hasStatusDisplay() const;
    QString statusPrimary() const;
    QString statusSecondary() const;
    bool statusIsIdle() const;
    QString statusActionTitle() const;
    QString statusActionHelp() const;
    // 0 compact, 1 artwork, 2 popover.
    Q_INVOKABLE bool statusShowsSecondary(int layoutIndex) const;
    Q_INVOKABLE void performStatusAction();

    // Runs the model's change of its inputs and sends `changed` when a value
    // here reads differently after it.
    template <typename Change>
    void follow(Change&& change)
    {
        groups_.change(1u, std::forward<Change>(change));
    }

signals:
    void changed();

private:
    const MiniPlayerModel& player_;
    NowPlayingService& nowPlaying_;
    PropertyGroups groups_;
};

} // namespace larkspin
