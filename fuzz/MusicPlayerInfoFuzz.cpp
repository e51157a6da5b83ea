// libFuzzer target: any bytes as the user information of the Music app's
// player broadcast, twice: read as a JSON object, and decoded into keys of
// any case with values of every kind (numbers that are not finite among
// them). Nothing may crash or hang; every reading has a known state and
// repeat mode and finite, non-negative times, and the display it shows at
// once holds nothing that is not finite either.
#include "nowplaying/drivers/MusicSnapshotPolicy.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

using namespace larkspin;

// The spellings mix case and spacing on purpose, so lookups that ignore both get exercised.
// decoded() picks an entry by remainder, so the table can grow without other changes, though
// growing it changes which key an existing input selects.
const char* const kKeys[] = {"Player State", "state",           "NAME",         "Track Name",    "Title",
                             "Artist",       "album",           "PersistentID", "persistent id", "Database ID",
                             "TrackID",      "Player Position", "elapsed time", "Position",      "Total Time",
                             "DURATION",     "Total Duration",  "Song Repeat",  "repeat",        "Repeat Mode"};

// Hands out the input piece by piece from one shared cursor, at_, so the order of calls decides
// what each byte means. The bytes are borrowed and must outlive the reader.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
    double number()
    {
        double value = 0;
        // With fewer than eight bytes left, only those are copied and the rest of value stays
        // zero. The inner min keeps the unsigned subtraction from wrapping. The raw bit pattern
        // may itself be NaN or an infinity.
        const std::size_t n = std::min(sizeof value, size_ - std::min(at_, size_));
        std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }
    QString text()
    {
        const std::size_t n = std::min<std::size_t>(byte(), size_ - std::min(at_, size_));
        const QString out = QString::fromUtf8(reinterpret_cast<const char*>(data_ + at_), static_cast<qsizetype>(n));
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// One byte chooses the kind: 13 gives 13 % 9 = 4, an infinity whose sign the next byte's lowest
// bit sets. At the end of the input byte() yields 0, so a key without a value gets an empty text.
QVariant value(Reader& in)
{
    switch (in.byte() % 9) {
    case 0:
        return in.text();
    case 1:
        return in.number();
    case 2:
        return static_cast<qint64>(in.number());
    case 3:
        return std::numeric_limits<double>::quiet_NaN();
    case 4:
        return (in.byte() & 1) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    case 5:
        return QVariantList{in.text(), in.number()};
    case 6:
        return QVariantMap{{in.text(), in.number()}};
    case 7:
        return QByteArray(in.text().toUtf8());
    default:
        return QVariant();
    }
}

QVariantMap decoded(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    QVariantMap map;
    // A repeated key overwrites its entry and leaves the size alone, but the loop still ends
    // because each round consumes at least the pick byte.
    while (!in.done() && map.size() < 32) {
        const std::uint8_t pick = in.byte();
        // Bit 0x80 asks for a key spelled by the input, and bit 0x40 upper-cases either kind. For
        // example, 0x41 is 65, 65 % 20 = 5 selects "Artist", and the case bit makes it "ARTIST".
        QString key = (pick & 0x80) ? in.text() : QString::fromLatin1(kKeys[pick % std::size(kKeys)]);
        if (pick & 0x40) {
            key = key.toUpper();
        }
        map.insert(key, value(in));
    }
    return map;
}

void check(const std::optional<QVariantMap>& info)
{
    const std::optional<MusicNowPlaying> r =
        MusicSnapshotPolicy::musicSnapshotFromPlayerInfo(info, RepeatModeState::all);
    if (!r) {
        return;
    }
    const bool knownState = r->state == QLatin1String("playing") || r->state == QLatin1String("paused")
        || r->state == QLatin1String("stopped");
    const bool knownRepeat = r->repeatMode == QLatin1String("off") || r->repeatMode == QLatin1String("all")
        || r->repeatMode == QLatin1String("one");
    // The isfinite tests are needed beside the sign tests, since NaN < 0 is false and would slip
    // through.
    if (!knownState || !knownRepeat || !std::isfinite(r->position) || !std::isfinite(r->duration) || r->position < 0
        || r->duration < 0) {
        std::abort();
    }
    PlayerState shown;
    shown.track = QStringLiteral("Song");
    shown.state = QStringLiteral("playing");
    shown.position = 42;
    shown.duration = 200;
    // Starts from a plausible playing state, 42 into 200, so a time that is not finite in the
    // result cannot come from the state passed in. No answer is acceptable too.
    if (const std::optional<PlayerState> next = MusicSnapshotPolicy::fastPathState(*r, shown, false, 0)) {
        if (!std::isfinite(next->position) || !std::isfinite(next->duration) || next->position < 0) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QJsonDocument json = QJsonDocument::fromJson(bytes);
    if (json.isObject()) {
        check(json.object().toVariantMap());
    }
    // Runs even when the bytes were valid JSON, because this route reaches values JSON cannot
    // carry, such as NaN and byte arrays.
    check(decoded(data, size));
    return 0;
}
