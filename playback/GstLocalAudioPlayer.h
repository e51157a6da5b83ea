#pragma once

#include "playback/LocalAudioPlayer.h"

#include <array>

class QAudioOutput;
class QMediaPlayer;

namespace larkspin {

// The queue player on Qt Multimedia: two media players, one playing the
// current file and one holding the next file loaded and paused, so that at
// the end of the current file the other only has to be told to play.
//
// Every file gets a media player of its own. A media player that is given a
// new source still reports on the old one for a while (the GStreamer backend
// delivers the old pipeline's end of stream some 40 ms later, read as the end
// of the new file); a player that is let go is disconnected first, so
// nothing it says afterwards reaches an item.
class QtLocalAudioPlayer final : public LocalAudioPlayer {
    Q_OBJECT
public:
    explicit QtLocalAudioPlayer(QObject* parent = nullptr);
    ~QtLocalAudioPlayer() override;

    ItemId setCurrentItem(const QString& filePath) override;
    ItemId setNextItem(const QString& filePath) override;
    void removeNextItem() override;
    void removeAllItems() override;
    std::optional<ItemId> currentItem() const override;
    bool containsItem(ItemId item) const override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    double currentTime() const override;
    double currentItemDuration() const override;
    void seek(double seconds) override;
    double speed() const override { return speed_; }
    void setSpeed(double speed) override;
    double volume() const override { return volume_; }
    void setVolume(double volume) override;
    bool isMuted() const override;

private:
    struct Slot {
        QMediaPlayer* player = nullptr; // only while it holds an item
        QAudioOutput* output = nullptr;
        ItemId item = 0; // 0: empty
        bool ready = false;
        bool failed = false;
    };

    Slot& current() { return slots_[currentSlot_]; }
    const Slot& current() const { return slots_[currentSlot_]; }
    Slot& other() { return slots_[1 - currentSlot_]; }
    void load(int slotIndex, const QString& filePath);
    void clear(Slot& slot);
    void onStatus(int slotIndex, ItemId item, int status);
    void onError(int slotIndex, ItemId item);
    void onEnd(int slotIndex);

    std::array<Slot, 2> slots_;
    int currentSlot_ = 0;
    ItemId lastItem_ = 0;
    bool playing_ = false;
    double speed_ = 1.0;
    double volume_ = 1.0;
};

} // namespace larkspin
