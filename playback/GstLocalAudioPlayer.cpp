#include "playback/GstLocalAudioPlayer.h"

#include "core/async/NextTurn.h"
#include "core/async/NumberPolicy.h"
#include "core/ProcessMemory.h"
#include "playback/GstItemPipeline.h"

#include <QUrl>

namespace larkspin {

GstLocalAudioPlayer::GstLocalAudioPlayer(QObject* parent) : LocalAudioPlayer(parent) {}

GstLocalAudioPlayer::~GstLocalAudioPlayer()
{
    for (Slot& slot : slots_) {
        clear(slot);
    }
}

void GstLocalAudioPlayer::load(int slotIndex, const QString& filePath)
{
    Slot& slot = slots_[std::size_t(slotIndex)];
    clear(slot);
    slot.item = ++lastItem_;
    // A stream (the Subsonic relay on loopback) comes as an address; anything
    // else is a path, even one that merely looks like an address.
    const bool isStream = filePath.startsWith(QLatin1String("http://127.0.0.1:"))
                          || filePath.startsWith(QLatin1String("http://localhost:"));
    const QUrl address = isStream ? QUrl(filePath) : QUrl::fromLocalFile(filePath);
    slot.pipeline = new GstItemPipeline(address.toEncoded(), volume_, speed_, this);
    // The item rides along so that a report can only ever be about the item
    // this pipeline was made for.
    const ItemId item = slot.item;
    connect(slot.pipeline, &GstItemPipeline::ready, this, [this, slotIndex, item] { onReady(slotIndex, item); });
    connect(slot.pipeline, &GstItemPipeline::failed, this, [this, slotIndex, item] { onError(slotIndex, item); });
    connect(slot.pipeline, &GstItemPipeline::ended, this, [this, slotIndex, item] {
        if (slots_[std::size_t(slotIndex)].item == item) {
            onEnd(slotIndex);
        }
    });
    connect(slot.pipeline, &GstItemPipeline::lengthChanged, this, [this, slotIndex, item] {
        if (slots_[std::size_t(slotIndex)].item == item) {
            emit itemLengthChanged(item);
        }
    });
}

void GstLocalAudioPlayer::clear(Slot& slot)
{
    slot.item = 0;
    slot.ready = false;
    slot.failed = false;
    if (slot.pipeline != nullptr) {
        slot.pipeline->disconnect(this);
        // The file's streaming threads allocated from heaps of their own, and
        // what they freed stays resident unless given back.
        connect(slot.pipeline, &QObject::destroyed, this,
                [this] { onNextTurn(this, [] { ProcessMemory::giveBackFreedPages(); }); });
        slot.pipeline->deleteLater();
        slot.pipeline = nullptr;
    }
}

LocalAudioPlayer::ItemId GstLocalAudioPlayer::setCurrentItem(const QString& filePath)
{
    removeAllItems();
    load(currentSlot_, filePath);
    return current().item;
}

LocalAudioPlayer::ItemId GstLocalAudioPlayer::setNextItem(const QString& filePath)
{
    load(1 - currentSlot_, filePath);
    other().pipeline->standBy();
    return other().item;
}

void GstLocalAudioPlayer::removeNextItem()
{
    clear(other());
}

void GstLocalAudioPlayer::removeAllItems()
{
    playing_ = false;
    for (Slot& slot : slots_) {
        clear(slot);
    }
}

std::optional<LocalAudioPlayer::ItemId> GstLocalAudioPlayer::currentItem() const
{
    return current().item != 0 ? std::optional<ItemId>(current().item) : std::nullopt;
}

bool GstLocalAudioPlayer::containsItem(ItemId item) const
{
    return item != 0 && (slots_[0].item == item || slots_[1].item == item);
}

void GstLocalAudioPlayer::play()
{
    playing_ = true;
    if (current().item != 0) {
        current().pipeline->play();
    }
}

void GstLocalAudioPlayer::pause()
{
    playing_ = false;
    if (current().item != 0) {
        current().pipeline->pause();
    }
}

bool GstLocalAudioPlayer::isPlaying() const
{
    return playing_ && current().item != 0 && !current().failed;
}

double GstLocalAudioPlayer::currentTime() const
{
    return current().item != 0 ? current().pipeline->position().value_or(0) : 0;
}

double GstLocalAudioPlayer::currentItemDuration() const
{
    return current().item != 0 ? current().pipeline->duration().value_or(0) : 0;
}

void GstLocalAudioPlayer::seek(double seconds)
{
    // A target from outside (a desktop media control) is checked before it
    // is used; one that names no time is not sought.
    const std::optional<qint64> ms =
        NumberPolicy::rounded(seconds * 1000.0, 0, qint64(NumberPolicy::kMaximumSeconds * 1000));
    if (current().item != 0 && ms) {
        current().pipeline->seek(double(*ms) / 1000.0);
    }
    onNextTurn(this, [this] { emit seekCompleted(); });
}

void GstLocalAudioPlayer::setSpeed(double speed)
{
    speed_ = speed;
    for (Slot& slot : slots_) {
        if (slot.pipeline != nullptr) {
            slot.pipeline->setRate(speed);
        }
    }
}

void GstLocalAudioPlayer::setVolume(double volume)
{
    volume_ = volume;
    for (Slot& slot : slots_) {
        if (slot.pipeline != nullptr) {
            slot.pipeline->setVolume(volume);
        }
    }
}

bool GstLocalAudioPlayer::isMuted() const
{
    return current().pipeline != nullptr && current().pipeline->isMuted();
}

void GstLocalAudioPlayer::onReady(int slotIndex, ItemId item)
{
    Slot& slot = slots_[std::size_t(slotIndex)];
    if (slot.item == 0 || slot.item != item || slot.ready || slot.failed) {
        return;
    }
    slot.ready = true;
    emit itemReady(slot.item);
}

void GstLocalAudioPlayer::onError(int slotIndex, ItemId item)
{
    Slot& slot = slots_[std::size_t(slotIndex)];
    if (slot.item == 0 || slot.item != item || slot.failed) {
        return; // one failure per item, whichever way it was reported
    }
    slot.failed = true;
    emit itemFailed(slot.item);
}

void GstLocalAudioPlayer::onEnd(int slotIndex)
{
    if (slotIndex != currentSlot_ || current().item == 0) {
        return;
    }
    const ItemId finished = current().item;
    if (other().item != 0) {
        const int ended = currentSlot_;
        currentSlot_ = 1 - currentSlot_;
        // The ended file's stream stays with the sound server until its
        // pipeline goes a turn later, so the server keeps running into the
        // next file's start.
        if (playing_) {
            current().pipeline->play();
        }
        clear(slots_[std::size_t(ended)]);
        if (current().failed) {
            // It failed while waiting; now that it is current, say so again.
            const ItemId adopted = current().item;
            onNextTurn(this, [this, adopted] { emit itemFailed(adopted); });
        }
    } else {
        clear(current());
        playing_ = false;
    }
    emit itemFinished(finished);
}

} // namespace larkspin
