/*
 * Shared helpers for the local file tests. They make small audio files as raw bytes or through sox
 * and ffmpeg, write tags and covers into them with TagLib, and build the cover pictures in memory.
 * Others wait for a store's scan to settle and record what its player reports. A usual run writes
 * the files, lets a store scan the folder, then compares the listed tracks or the recorded
 * reasons.
 */
#pragma once

#include "core/async/Result.h"
#include "playback/InAppPlayback.h"
#include "platform/LoginItem.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/RealTimeWait.h"

#include <QBuffer>
#include <QDataStream>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace larkspin::test {

// Stays disabled even after enable(), so a SettingsStore under test leaves the machine's real
// login items alone.
class NoLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return false; }
    Result<void> enable() override { return {}; }
    Result<void> disable() override { return {}; }
};

// 16-bit stereo PCM; a quiet tone so a decoder has real samples to play.
inline QByteArray wavBytes(double seconds, int rate = 44100)
{
    // Part frames are cut off. Half a second at 44100 gives 22050 frames of 4 bytes (two channels
    // of two bytes), so 88200 bytes of data.
    const quint32 frames = quint32(seconds * rate);
    const quint32 dataBytes = frames * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // RIFF numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The size counts what follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8
    // for the data header, plus the samples.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // In order: chunk size, PCM, two channels, sample rate, bytes per second, bytes per frame,
    // bits per sample. These must agree with the samples written below.
    out << quint32(16) << quint16(1) << quint16(2) << quint32(rate) << quint32(rate * 4) << quint16(4)
        << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < frames; ++i) {
        // The sign flips every 50 frames, a square wave of 441 Hz at the default rate, at about
        // one percent of full scale.
        const qint16 sample = qint16((i / 50) % 2 ? 300 : -300);
        out << sample << sample;
    }
    return bytes;
}

inline void writeWav(const QString& path, double seconds, int rate = 44100)
{
    writeBytes(path, wavBytes(seconds, rate));
}

// Silent MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz): a frame of zeros
// after its header decodes as silence.
inline void writeMp3(const QString& path, int frames = 40)
{
    // 144 * 128000 / 44100 is 417.96, cut to 417 bytes for a frame without padding. Another length
    // would put the next header where the decoder does not expect it. A frame holds 1152 samples,
    // so the default 40 last about 1.04 seconds.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    writeBytes(path, frame.repeated(frames));
}

inline bool haveSox()
{
    return !QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty();
}

inline bool writeFlac(const QString& path, double seconds)
{
    // Sox does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int rc = QProcess::execute(QStringLiteral("sox"),
                                     {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                      QStringLiteral("-c"), QStringLiteral("2"), path, QStringLiteral("synth"),
                                      QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440")});
    return rc == 0;
}

inline bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

inline bool writeM4a(const QString& path, double seconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The silent source has no end of its own, so "-t" is what makes ffmpeg stop. "-y" overwrites
    // an existing file instead of asking, and the container follows from the extension.
    return QProcess::execute(QStringLiteral("ffmpeg"),
                             {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                              QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("anullsrc=r=44100:cl=stereo"), QStringLiteral("-t"),
                              QString::number(seconds), QStringLiteral("-c:a"), QStringLiteral("aac"), path}) == 0;
}

// Returns nothing because ASSERT_ macros need a void function. A failure leaves this helper but
// not the calling test, which goes on. The picture is labelled JPEG unchecked, so pass JPEG bytes.
inline void embedMp4Cover(const QString& path, const QByteArray& picture)
{
    TagLib::MP4::File file(QFile::encodeName(path).constData(), false);
    ASSERT_TRUE(file.isValid());
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG,
                                        TagLib::ByteVector(picture.constData(), unsigned(picture.size()))));
    file.tag()->setItem("covr", TagLib::MP4::Item(covers));
    ASSERT_TRUE(file.save());
}

// A field left empty is not written.
struct Tags {
    QString title;
    QString artist;
    QString album;
    QString track;
    QString disc;
};

inline void writeTags(const QString& path, const Tags& tags)
{
    TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
    ASSERT_FALSE(ref.isNull()) << path.toStdString();
    TagLib::PropertyMap map;
    const auto put = [&map](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            // TagLib reads a std::string as Latin-1 by default, which would garble names outside
            // ASCII.
            map.replace(key, TagLib::StringList(TagLib::String(value.toStdString(), TagLib::String::UTF8)));
        }
    };
    put("TITLE", tags.title);
    put("ARTIST", tags.artist);
    put("ALBUM", tags.album);
    put("TRACKNUMBER", tags.track);
    put("DISCNUMBER", tags.disc);
    // Replaces the properties as a set rather than adding to them, so name each tag that should
    // remain. This changes only memory; save() writes the file.
    ref.file()->setProperties(map);
    ASSERT_TRUE(ref.save()) << path.toStdString();
}

inline QByteArray jpegImage(int width, int height, QRgb colour = qRgb(200, 40, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

inline QByteArray pngImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 10, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline void embedMp3Cover(const QString& path, const QByteArray& picture)
{
    TagLib::MPEG::File file(QFile::encodeName(path).constData(), false);
    // The tag owns the frame once it is added, so it must not be deleted here.
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType("image/jpeg");
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setPicture(TagLib::ByteVector(picture.constData(), unsigned(picture.size())));
    // Passing true creates an ID3v2 tag if the file has none, as with a fresh file from writeMp3.
    file.ID3v2Tag(true)->addFrame(frame);
    ASSERT_TRUE(file.save());
}

inline void embedFlacCover(const QString& path, const QByteArray& picture)
{
    TagLib::FLAC::File file(QFile::encodeName(path).constData(), false);
    // Owned by the file after addPicture, so it is not deleted here.
    auto* flacPicture = new TagLib::FLAC::Picture;
    flacPicture->setType(TagLib::FLAC::Picture::FrontCover);
    flacPicture->setMimeType("image/jpeg");
    flacPicture->setData(TagLib::ByteVector(picture.constData(), unsigned(picture.size())));
    file.addPicture(flacPicture);
    ASSERT_TRUE(file.save());
}

// Runs events until the store's scan has ended with `count` songs listed.
template <class Store>
bool scanEndsWith(Store& store, qsizetype count, int timeoutMs = 5000)
{
    return waitUntil(
        [&] {
            store.waitForBackgroundWork();
            // The count must match exactly; with more or fewer songs the wait runs out and the
            // result is false. A list that already has this many songs passes at once, so wait for
            // a rescan to begin first.
            return !store.isScanning() && store.tracks().size() == count;
        },
        timeoutMs);
}

// Every reason the given store reports, and the state it carried.
class ReasonRecorder {
public:
    explicit ReasonRecorder(InAppPlayback& store)
    {
        // The store may report after the recorder is gone (while it stops).
        store.setStateListener([this, alive = lifetime_.get_token()](const QString& reason, const PlayerState& state) {
            // The token is held by value and shares the stop state, so it can still be read when
            // the recorder is gone and keeps `this` from being touched.
            if (!alive.stop_requested()) {
                reasons.append(reason);
                states.push_back(state);
            }
        });
    }
    // Needed explicitly: destroying a stop_source does not count as a stop request.
    ~ReasonRecorder() { lifetime_.request_stop(); }
    // Grows in step with states, so equal indexes belong together until a test clears one of them.
    QStringList reasons;
    std::vector<PlayerState> states;

private:
    std::stop_source lifetime_;
};

} // namespace larkspin::test
