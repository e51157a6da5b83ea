#pragma once

#include <QObject>

#include <functional>

namespace larkspin {

// The heart of the playing song, shared between the player panel, which
// knows favourites and publishes the heart's state and its toggle here, and
// the notch player, which only shows and taps it. Changes are signalled only
// when a value really changes. One instance for the process, owned by the
// composition root. Main thread.
class HeartBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY isFavoriteChanged)
    Q_PROPERTY(bool canFavorite READ canFavorite NOTIFY canFavoriteChanged)
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    explicit HeartBridge(Log log = {}, QObject* parent = nullptr);

    bool isFavorite() const { return isFavorite_; }
    bool canFavorite() const { return canFavorite_; }
    // Counts the panel's favourite toggles, so the notch's heart bounces.
    int tick() const { return tick_; }

    void publish(bool isFavorite, bool canFavorite);
    // Replaces the stored toggle; the first registration is logged.
    void registerAction(std::function<void()> action);
    // Runs the toggle while a favourite is possible.
    Q_INVOKABLE void toggle();
    // Called by the panel on every run of its favourite toggle.
    void countToggle();

signals:
    void isFavoriteChanged();
    void canFavoriteChanged();
    void tickChanged();

private:
    Log log_;
    bool isFavorite_ = false;
    bool canFavorite_ = false;
    int tick_ = 0;
    std::function<void()> action_;
};

} // namespace larkspin
