#include "playback/QtLocalAudioPlayer.h"

#include "core/async/NextTurn.h"
#include "core/async/NumberPolicy.h"
#include "core/ProcessMemory.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QUrl>

namespace larkspin {

QtLocalAudioPlayer::QtLocalAudioPlayer(QObject* parent) : LocalAudioPlayer(parent) {}

QtLocalAudioPlayer::~QtLocalAudioPlayer()
{
    for (Slot& slot : slots_) {
        clear(slot);
    }
}

void QtLocalAudioPlayer::load(int slotIndex, const QString& filePath)
{
    Slot& slot = slots_[std::size_t(slotIndex)];
    clear(slot);
    slot.item = ++lastItem_;
    slot.player = new QMediaPlayer(this);
    slot.output = new QAudioOutput(this);
    slot.output->setVolume(float(volume_));
    slot.player->setAudioOutput(slot.output);
    slot.player->setPlaybackRate(speed_);
    // The item rides along so that a report can only ever be about the item
    // this player was made for.
    const ItemId item = slot.item;
    connect(slot.player, &QMediaPlayer::mediaStatusChanged, this,
            [this, slotIndex, item](QMediaPlayer::MediaStatus status) { onStatus(slotIndex, item, int(status)); });
    connect(slot.player, &QMediaPlayer::errorOccurred, this, [this, slotIndex, item] { onError(slotIndex, item); });
    // A stream (the Subsonic relay on loopback) comes as an address; anything
    // else is a path, even one that merely looks like an address.
    const bool isStream = filePath.startsWith(QLatin1String("http://127.0.0.1:"))
                          || filePath.startsWith(QLatin1String("http://localhost:"));
    slot.player->setSource(isStream ? QUrl(filePath) : QUrl::fromLocalFile(filePath));
}

void QtLocalAudioPlayer::clear(Slot& slot)
{
    slot.item = 0;
    slot.ready = false;
    slot.failed = false;
    if (slot.player != nullptr) {
        slot.player->disconnect(this);
        slot.player->stop();
        // The file's pipeline threads allocated from heaps of their own, and
        // what they freed stays resident unless given back: a queue that
        // looped grew by about a megabyte a minute, half of it such pages.
        // The output goes after the player, so by then both are gone.
        connect(slot.output, &QObject::destroyed, this,
                [this] { onNextTurn(this, [] { ProcessMemory::giveBackFreedPages(); }); });
        slot.player->deleteLater();
        slot.output->deleteLater();
        slot.player = nullptr;
        slot.output = nullptr;
    }
}

LocalAudioPlayer::ItemId QtLocalAudioPlayer::setCurrentItem(const QString& filePath)
{
    removeAllItems();
    load(currentSlot_, filePath);
    return current().item;
}

LocalAudioPlayer::ItemId QtLocalAudioPlayer::setNextItem(const QString& filePath)
{
    load(1 - currentSlot_, filePath);
    return other().item;
}

void QtLocalAudioPlayer::removeNextItem()
{
    clear(other());
}

void QtLocalAudioPlayer::removeAllItems()
{
    playing_ = false;
    for (Slot& slot : slots_) {
        clear(slot);
    }
}

std::optional<LocalAudioPlayer::ItemId> QtLocalAudioPlayer::currentItem() const
{
    return current().item != 0 ? std::optional<ItemId>(current().item) : std::nullopt;
}

bool QtLocalAudioPlayer::containsItem(ItemId item) const
{
    return item != 0 && (slots_[0].item == item || slots_[1].item == item);
}

void QtLocalAudioPlayer::play()
{
    playing_ = true;
    if (current().item != 0) {
        current().player->play();
    }
}

void QtLocalAudioPlayer::pause()
{
    playing_ = false;
    if (current().item != 0) {
        current().player->pause();
    }
}

bool QtLocalAudioPlayer::isPlaying() const
{
    return playing_ && current().item != 0 && !current().failed;
}

double QtLocalAudioPlayer::currentTime() const
{
    return current().item != 0 ? double(current().player->position()) / 1000.0 : 0;
}

double QtLocalAudioPlayer::currentItemDuration() const
{
    return current().item != 0 ? double(current().player->duration()) / 1000.0 : 0;
}

void QtLocalAudioPlayer::seek(double seconds)
{
    // A target from outside (a desktop media control) is checked before it
    // becomes an integer; one that names no time is not sought.
    const std::optional<qint64> ms =
        NumberPolicy::rounded(seconds * 1000.0, 0, qint64(NumberPolicy::kMaximumSeconds * 1000));
    if (current().item != 0 && ms) {
        current().player->setPosition(*ms);
    }
    onNextTurn(this, [this] { emit seekCompleted(); });
}

void QtLocalAudioPlayer::setSpeed(double speed)
{
    speed_ = speed;
    for (Slot& slot : slots_) {
        if (slot.player != nullptr) {
            slot.player->setPlaybackRate(speed);
        }
    }
}

void QtLocalAudioPlayer::setVolume(double volume)
{
    volume_ = volume;
    for (Slot& slot : slots_) {
        if (slot.output != nullptr) {
            slot.output->setVolume(float(volume));
        }
    }
}

bool QtLocalAudioPlayer::isMuted() const
{
    return current().output != nullptr && current().output->isMuted();
}

void QtLocalAudioPlayer::onStatus(int slotIndex, ItemId item, int status)
{
    Slot& slot = slots_[std::size_t(slotIndex)];
    if (slot.item == 0 || slot.item != item) {
        return;
    }
    switch (QMediaPlayer::MediaStatus(status)) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        if (!slot.ready && !slot.failed) {
            slot.ready = true;
            emit itemReady(slot.item);
        }
        break;
    case QMediaPlayer::InvalidMedia:
        onError(slotIndex, item);
        break;
    case QMediaPlayer::EndOfMedia:
        onEnd(slotIndex);
        break;
    default:
        break;
    }
}

void QtLocalAudioPlayer::onError(int slotIndex, ItemId item)
{
    Slot& slot = slots_[std::size_t(slotIndex)];
    if (slot.item == 0 || slot.item != item || slot.failed) {
        return; // one failure per item, whichever way it was reported
    }
    slot.failed = true;
    emit itemFailed(slot.item);
}

void QtLocalAudioPlayer::onEnd(int slotIndex)
{
    if (slotIndex != currentSlot_ || current().item == 0) {
        return;
    }
    const ItemId finished = current().item;
    if (other().item != 0) {
        const int ended = currentSlot_;
        currentSlot_ = 1 - currentSlot_;
        if (playing_) {
            current().player->play();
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
