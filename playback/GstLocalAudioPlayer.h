#pragma once

#include "playback/LocalAudioPlayer.h"

#include <array>

namespace larkspin {

class GstItemPipeline;

// The queue player on GStreamer: two pipelines, one playing the current file
// and one holding the next file opened and checked, so that at the end of the
// current file the other only has to be told to play. The waiting one stands
// by without the sound device (GstItemPipeline::standBy): the hand-over costs
// one preparation of the file, and its song starts on time.
//
// Every file gets a pipeline of its own, so a report can only ever be about
// the file its pipeline was made for; a pipeline that is let go is
// disconnected first, so nothing it says afterwards reaches an item.
class GstLocalAudioPlayer final : public LocalAudioPlayer {
    Q_OBJECT
public:
    explicit GstLocalAudioPlayer(QObject* parent = nullptr);
    ~GstLocalAudioPlayer() override;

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
        GstItemPipeline* pipeline = nullptr; // only while it holds an item
        ItemId item = 0; // 0: empty
        bool ready = false;
        bool failed = false;
    };

    Slot& current() { return slots_[currentSlot_]; }
    const Slot& current() const { return slots_[currentSlot_]; }
    Slot& other() { return slots_[1 - currentSlot_]; }
    void load(int slotIndex, const QString& filePath);
    void clear(Slot& slot);
    void onReady(int slotIndex, ItemId item);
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
