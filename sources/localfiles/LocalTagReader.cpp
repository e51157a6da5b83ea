/*
 * Reads one audio file through TagLib, either into a ScannedFile record or for the picture
 * embedded in it. Both entry points open the file through ReadOnlyFile and work on its FileRef,
 * which is null when the stream did not open or TagLib could make no file of it. A tag read still
 * returns a record then, with its path set and the file name fallbacks applied, while a picture
 * read returns nothing. The only state these functions share between calls is a constant list of
 * known extensions.
 */
#include "sources/localfiles/LocalTagReader.h"

#include "core/async/TextLengthPolicy.h"
#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/TagReadStream.h"

#include <QFile>

#include <algorithm>

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

namespace larkspin::LocalTagReader {

namespace {

// The count is in wchar_t units; where those are 32 bits wide, one can become two UTF-16 units, so
// the converted string may be longer than the count and is capped after conversion too.
QString toQString(const TagLib::String& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // Straight from TagLib's own characters (no copy of them first), and no
    // more of them than can be kept.
    return TextLengthPolicy::capped(QString::fromWCharArray(
        text.toCWString(), qsizetype(std::min<unsigned>(text.size(), TextLengthPolicy::maxLength))));
}

std::optional<QString> firstProperty(const TagLib::PropertyMap& properties, const char* key)
{
    const auto it = properties.find(key);
    if (it == properties.end() || it->second.isEmpty()) {
        return std::nullopt;
    }
    return toQString(it->second.front());
}

// The first text of the ID3v2 frame `id` ("TRCK", "TPOS"): what the file's
// property map would hold under its name, read without building the map.
std::optional<QString> firstFrameText(const TagLib::ID3v2::Tag& tag, const char* id)
{
    const auto& frames = tag.frameListMap();
    const auto it = frames.find(id);
    if (it == frames.end() || it->second.isEmpty()) {
        return std::nullopt;
    }
    // The cast gives null for a frame that is not of the text class, which then counts as absent.
    const auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(it->second.front());
    if (text == nullptr || text->fieldList().isEmpty()) {
        return std::nullopt;
    }
    return toQString(text->fieldList().front());
}

// Copies the bytes, because the picture belongs to the TagLib file, which is destroyed as
// embeddedPicture returns. Empty data counts as no picture, so the loops below go on to the next
// one.
std::optional<QByteArray> fromByteVector(const TagLib::ByteVector& data)
{
    if (data.isEmpty()) {
        return std::nullopt;
    }
    return QByteArray(data.data(), qsizetype(data.size()));
}

std::optional<QByteArray> id3v2Picture(TagLib::ID3v2::Tag* tag)
{
    if (tag == nullptr) {
        return std::nullopt;
    }
    const auto& frames = tag->frameListMap();
    const auto it = frames.find("APIC");
    if (it == frames.end()) {
        return std::nullopt;
    }
    // Takes the first frame with data in tag order, whatever kind of picture it says it holds.
    for (TagLib::ID3v2::Frame* frame : it->second) {
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) {
            if (auto data = fromByteVector(picture->picture())) {
                return data;
            }
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> pictureListData(const TagLib::List<TagLib::FLAC::Picture*>& pictures)
{
    for (TagLib::FLAC::Picture* picture : pictures) {
        if (picture != nullptr) {
            if (auto data = fromByteVector(picture->data())) {
                return data;
            }
        }
    }
    return std::nullopt;
}

bool tagLibKnowsTypeOf(const QString& path)
{
    // Built on the first call; the language makes other threads wait for it, which matters because
    // the scan's readers call readTag in parallel.
    static const QStringList known = [] {
        QStringList extensions;
        for (const TagLib::String& extension : TagLib::FileRef::defaultFileExtensions()) {
            extensions << toQString(extension).toLower();
        }
        return extensions;
    }();
    // "Song.MP3" gives "mp3". With a dot only in a folder name, "/a.b/song" gives "b/song", which
    // matches no extension.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && known.contains(path.mid(dot + 1).toLower());
}

// TagLib reading through our own read-only stream (see TagReadStream).
struct ReadOnlyFile {
    // Members are initialised in declaration order, so stream must stay declared before ref, whose
    // initialiser asks it whether it is open.
    explicit ReadOnlyFile(const QString& path, bool readAudioProperties,
                          TagLib::AudioProperties::ReadStyle style = TagLib::AudioProperties::Average)
        : stream(path)
        , ref(stream.isOpen() ? TagLib::FileRef(&stream, readAudioProperties, style) : TagLib::FileRef())
    {
    }
    TagReadStream stream; // outlives the reference, which reads through it
    TagLib::FileRef ref;
};

} // namespace

ScannedFile readTag(const QString& path)
{
    ScannedFile file;
    file.path = path;
    const ReadOnlyFile opened(path, true, TagLib::AudioProperties::Fast);
    // Without a stamp from the stream the field keeps its default, which LocalFolderScanner::scan
    // takes as the sign to stat the path itself.
    if (const auto stamp = opened.stream.stamp()) {
        file.stamp = *stamp;
    }
    const TagLib::FileRef& ref = opened.ref;
    if (!ref.isNull()) {
        if (const TagLib::Tag* tag = ref.tag()) {
            file.title = toQString(tag->title());
            file.artist = toQString(tag->artist());
            file.album = toQString(tag->album());
            // An MP3 whose ID3v2 tag is the one it reads from (TagLib reads
            // the first tag that is not empty) has its numbers read straight
            // from the two frames: building the whole property map costs a
            // tenth of a scan.
            auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(ref.file());
            const TagLib::ID3v2::Tag* id3v2 =
                mpeg != nullptr && mpeg->hasID3v2Tag() && !mpeg->ID3v2Tag()->isEmpty() ? mpeg->ID3v2Tag() : nullptr;
            TagLib::PropertyMap properties;
            if (id3v2 == nullptr) {
                properties = ref.file()->properties();
            }
            const auto text = [&](const char* key, const char* frame) {
                return id3v2 != nullptr ? firstFrameText(*id3v2, frame) : firstProperty(properties, key);
            };
            // The text wins over the fallback, and a fallback of 0 means none: with no number in
            // the text, a track() of 7 gives 7, while 0 gives nothing and leaves the record's
            // field as it was.
            const auto number = [&](const char* key, const char* frame, unsigned fallback) -> std::optional<std::int64_t> {
                if (auto parsed = LocalFilesPolicy::leadingNumber(text(key, frame))) {
                    return parsed;
                }
                if (fallback > 0) {
                    return std::int64_t(fallback);
                }
                return std::nullopt;
            };
            if (auto track = number("TRACKNUMBER", "TRCK", tag->track())) {
                file.trackNumber = *track;
            }
            // TagLib's general tag has no disc number to fall back on, hence the 0.
            if (auto disc = number("DISCNUMBER", "TPOS", 0)) {
                file.disc = *disc;
            }
        }
        if (const TagLib::AudioProperties* audio = ref.audioProperties()) {
            const int ms = audio->lengthInMilliseconds();
            // From milliseconds to seconds: 215500 becomes 215.5, as dividing by 1000.0 keeps the
            // fraction.
            file.duration = ms > 0 ? ms / 1000.0 : 0;
        }
    }
    // TagLib makes no file of a type it knows whose frames or header it
    // cannot find in the bytes; one it made without a sample rate holds no
    // sound either. Of a type it does not know (bare AAC) it tells nothing.
    if (opened.stream.isOpen() && tagLibKnowsTypeOf(path)) {
        const TagLib::AudioProperties* audio = ref.isNull() ? nullptr : ref.audioProperties();
        // Either a sample rate or a length is enough. A record with false here stays in the scan's
        // file list but is left out of the library.
        file.isAudio = audio != nullptr && (audio->sampleRate() > 0 || audio->lengthInMilliseconds() > 0);
    }
    // Comes last so that it sees which fields the tags left unfilled, and also runs for a file
    // that never opened.
    LocalFilesPolicy::applyFileNameFallbacks(file);
    return file;
}

std::optional<QByteArray> embeddedPicture(const QString& path)
{
    const ReadOnlyFile opened(path, false);
    const TagLib::FileRef& ref = opened.ref;
    if (ref.isNull()) {
        return std::nullopt;
    }
    // The class TagLib chose for the file decides where to look, and each matching branch returns,
    // so later casts are tried only on other types.
    TagLib::File* file = ref.file();
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        return id3v2Picture(mpeg->ID3v2Tag());
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        TagLib::MP4::Tag* tag = mp4->tag();
        if (tag == nullptr || !tag->contains("covr")) {
            return std::nullopt;
        }
        for (const TagLib::MP4::CoverArt& cover : tag->item("covr").toCoverArtList()) {
            if (auto data = fromByteVector(cover.data())) {
                return data;
            }
        }
        return std::nullopt;
    }
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        // The file's own picture blocks come first; the Xiph comment is asked only when none of
        // them holds data.
        if (auto data = pictureListData(flac->pictureList())) {
            return data;
        }
        if (flac->hasXiphComment()) {
            return pictureListData(flac->xiphComment()->pictureList());
        }
        return std::nullopt;
    }
    if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
        return vorbis->tag() ? pictureListData(vorbis->tag()->pictureList()) : std::nullopt;
    }
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        return wav->hasID3v2Tag() ? id3v2Picture(wav->ID3v2Tag()) : std::nullopt;
    }
    // The tag() of an AIFF file is its ID3v2 tag, hence the same helper as for MP3 and WAV.
    if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        return aiff->hasID3v2Tag() ? id3v2Picture(aiff->tag()) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace larkspin::LocalTagReader
