/*
 * Decodes the JSON body of a Subsonic answer into typed records. decode() opens the
 * "subsonic-response" envelope, and from there Fields and the read() overloads call each other
 * down through the nested records. They all share one error string, which doubles as the success
 * flag: empty means good so far. On the way back up each level puts its key in front of the
 * message, so that it tells the path to the broken field.
 */
#include "sources/subsonic/SubsonicResponse.h"

#include "core/json/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>

namespace larkspin::SubsonicResponse {

namespace {

// One reader per record, defined below in table order.
bool read(const QJsonObject& o, SubsonicError& r, QString& e);
bool read(const QJsonObject& o, SubsonicMusicFolder& r, QString& e);
bool read(const QJsonObject& o, SubsonicMusicFoldersContainer& r, QString& e);
bool read(const QJsonObject& o, SubsonicArtistSummary& r, QString& e);
bool read(const QJsonObject& o, SubsonicIndex& r, QString& e);
bool read(const QJsonObject& o, SubsonicIndexesContainer& r, QString& e);
bool read(const QJsonObject& o, SubsonicAlbumSummary& r, QString& e);
bool read(const QJsonObject& o, SubsonicArtistDetail& r, QString& e);
bool read(const QJsonObject& o, SubsonicSong& r, QString& e);
bool read(const QJsonObject& o, SubsonicAlbumDetail& r, QString& e);
bool read(const QJsonObject& o, SubsonicPlaylistSummary& r, QString& e);
bool read(const QJsonObject& o, SubsonicPlaylistsContainer& r, QString& e);
bool read(const QJsonObject& o, SubsonicPlaylistDetail& r, QString& e);
bool read(const QJsonObject& o, SubsonicSongsContainer& r, QString& e);
bool read(const QJsonObject& o, SubsonicLyrics& r, QString& e);
bool read(const QJsonObject& o, SubsonicLyricLine& r, QString& e);
bool read(const QJsonObject& o, SubsonicStructuredLyrics& r, QString& e);
bool read(const QJsonObject& o, SubsonicLyricsList& r, QString& e);
bool read(const QJsonObject& o, SubsonicResponseBody& r, QString& e);

// Reads the fields of one JSON object; the first broken rule is kept and
// every later read is skipped, so a decoder can read its fields in a row and
// test once at the end.
class Fields {
public:
    // The error string has to be empty at the start, or every read counts as failed. A nested
    // reader is given the same string, so its failure also stops the reader that called it.
    Fields(const QJsonObject& object, QString& error) : object_(object), error_(error) {}

    // Since an empty text stands for success, each failure has to bring a message.
    bool ok() const { return error_.isEmpty(); }

    // The type of the target picks the rule: a plain QString must be present in the object, an
    // optional one may be missing.
    void text(QStringView key, QString& out)
    {
        std::optional<QString> value;
        text(key, value);
        // ok() is tested first so that an earlier error, such as a wrong type for this very key,
        // is not overwritten by "missing". After an earlier failure the target stays as it was.
        if (ok() && !value) {
            failAt(key, QStringLiteral("required text is missing"));
            return;
        }
        if (value) {
            out = *value;
        }
    }
    void text(QStringView key, std::optional<QString>& out) { take(key, JsonRead::text(object_, key), out); }
    void integer(QStringView key, std::optional<qint64>& out) { take(key, JsonRead::int64(object_, key), out); }
    void flag(QStringView key, std::optional<bool>& out) { take(key, JsonRead::flag(object_, key), out); }

    // A missing object is no error and leaves the target untouched; an object that is present but
    // broken fails the whole decode.
    template <typename T>
    void record(QStringView key, std::optional<T>& out)
    {
        std::optional<QJsonObject> object;
        take(key, JsonRead::object(object_, key), object);
        if (!ok() || !object) {
            return;
        }
        T value;
        // The overloads have to be declared above this class: they live in another namespace than
        // the records, so a template would not find one that is declared later.
        if (read(*object, value, error_)) {
            out = std::move(value);
        } else {
            prefix(key);
        }
    }

    // One bad element fails the list as a whole, since it is not skipped. An empty array gives an
    // empty list, which differs from the none of a missing key.
    template <typename T>
    void list(QStringView key, std::optional<QList<T>>& out)
    {
        std::optional<QJsonArray> array;
        take(key, JsonRead::array(object_, key), array);
        if (!ok() || !array) {
            return;
        }
        QList<T> values;
        values.reserve(array->size());
        for (qsizetype i = 0; i < array->size(); ++i) {
            const QJsonValue element = array->at(i);
            if (!element.isObject()) {
                failAt(key, QStringLiteral("element %1 is %2, not an object").arg(i).arg(JsonRead::kindName(element)));
                return;
            }
            T value;
            if (!read(element.toObject(), value, error_)) {
                // The index goes into the path. A third song without an id inside an album ends up
                // as: subsonic-response > album > song[2] > Key "id": required text is missing.
                prefix(QStringLiteral("%1[%2]").arg(key).arg(i));
                return;
            }
            values.append(std::move(value));
        }
        // Assigned after the last element, so the target never holds part of a list.
        out = std::move(values);
    }

private:
    template <typename T>
    void take(QStringView key, Result<std::optional<T>> result, std::optional<T>& out)
    {
        // The value has already been read when it gets here, but after an earlier failure it is
        // dropped, so the first message is the one that survives.
        if (!ok()) {
            return;
        }
        if (!result) {
            // The message is kept as JsonRead worded it, without the key being added here.
            error_ = result.error().message;
            (void)key;
            return;
        }
        out = std::move(*result);
    }
    // Both texts go into one arg() call, which fills the places in a single pass, so a percent
    // sign in the first is not taken for a place of the second. prefix() does the same.
    void failAt(QStringView key, const QString& what) { error_ = QStringLiteral("Key \"%1\": %2.").arg(key, what); }
    void prefix(QStringView key) { error_ = QStringLiteral("%1 > %2").arg(key, error_); }

    // Both are references, so the object and the string must outlive this reader. In the read()
    // functions they belong to the caller.
    const QJsonObject& object_;
    QString& error_;

};

// The readers below share this form: fields are read in a row and the result is tested once. Keys
// not named are ignored, and of several broken fields the one read first is reported.
bool read(const QJsonObject& o, SubsonicError& r, QString& e)
{
    Fields f(o, e);
    f.integer(u"code", r.code);
    f.text(u"message", r.message);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicMusicFolder& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"name", r.name);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicMusicFoldersContainer& r, QString& e)
{
    Fields f(o, e);
    f.list(u"musicFolder", r.musicFolder);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicArtistSummary& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"name", r.name);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicIndex& r, QString& e)
{
    Fields f(o, e);
    f.text(u"name", r.name);
    f.list(u"artist", r.artist);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicIndexesContainer& r, QString& e)
{
    Fields f(o, e);
    f.list(u"index", r.index);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicAlbumSummary& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"name", r.name);
    f.text(u"title", r.title);
    f.text(u"coverArt", r.coverArt);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicArtistDetail& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"name", r.name);
    f.list(u"album", r.album);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicSong& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"title", r.title);
    f.text(u"artist", r.artist);
    f.text(u"album", r.album);
    f.integer(u"duration", r.duration);
    f.text(u"coverArt", r.coverArt);
    f.text(u"contentType", r.contentType);
    f.text(u"suffix", r.suffix);
    return f.ok();
}

// Name and title are both read because either may carry the album's name; openAlbum takes the name
// first and then the title.
bool read(const QJsonObject& o, SubsonicAlbumDetail& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"name", r.name);
    f.text(u"title", r.title);
    f.list(u"song", r.song);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicPlaylistSummary& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"name", r.name);
    f.integer(u"songCount", r.songCount);
    f.integer(u"duration", r.duration);
    f.text(u"coverArt", r.coverArt);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicPlaylistsContainer& r, QString& e)
{
    Fields f(o, e);
    f.list(u"playlist", r.playlist);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicPlaylistDetail& r, QString& e)
{
    Fields f(o, e);
    f.text(u"id", r.id);
    f.text(u"name", r.name);
    f.integer(u"songCount", r.songCount);
    f.integer(u"duration", r.duration);
    f.text(u"coverArt", r.coverArt);
    f.list(u"entry", r.entry);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicSongsContainer& r, QString& e)
{
    Fields f(o, e);
    f.list(u"song", r.song);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicLyrics& r, QString& e)
{
    Fields f(o, e);
    f.text(u"artist", r.artist);
    f.text(u"title", r.title);
    f.text(u"value", r.value);
    return f.ok();
}

// The start is in milliseconds, as the lyrics provider divides it by 1000. A line with text but no
// start makes that provider treat the whole lyrics as plain.
bool read(const QJsonObject& o, SubsonicLyricLine& r, QString& e)
{
    Fields f(o, e);
    f.integer(u"start", r.start);
    f.text(u"value", r.value);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicStructuredLyrics& r, QString& e)
{
    Fields f(o, e);
    f.text(u"displayArtist", r.displayArtist);
    f.text(u"displayTitle", r.displayTitle);
    f.text(u"lang", r.lang);
    f.flag(u"synced", r.synced);
    f.integer(u"offset", r.offset);
    f.list(u"line", r.line);
    return f.ok();
}

bool read(const QJsonObject& o, SubsonicLyricsList& r, QString& e)
{
    Fields f(o, e);
    f.list(u"structuredLyrics", r.structuredLyrics);
    return f.ok();
}

// Whichever records the answer holds are filled and the others stay empty. Status and error are
// only stored: a body in which the server reports a failure still decodes successfully, so the
// caller has to look at them.
bool read(const QJsonObject& o, SubsonicResponseBody& r, QString& e)
{
    Fields f(o, e);
    f.text(u"status", r.status);
    f.text(u"version", r.version);
    f.text(u"type", r.type);
    f.text(u"serverVersion", r.serverVersion);
    f.flag(u"openSubsonic", r.openSubsonic);
    f.record(u"error", r.error);
    f.record(u"musicFolders", r.musicFolders);
    f.record(u"indexes", r.indexes);
    f.record(u"artists", r.artists);
    f.record(u"artist", r.artist);
    f.record(u"album", r.album);
    f.record(u"playlists", r.playlists);
    f.record(u"playlist", r.playlist);
    f.record(u"starred2", r.starred2);
    f.record(u"starred", r.starred);
    f.record(u"searchResult3", r.searchResult3);
    f.record(u"lyrics", r.lyrics);
    f.record(u"lyricsList", r.lyricsList);
    return f.ok();
}

} // namespace

// Fails in three ways: the body is no JSON object, and the parser's error is passed on; a field
// breaks a rule, and the message holds its path; or the envelope is missing.
Result<SubsonicResponseBody> decode(const QByteArray& body)
{
    const Result<QJsonObject> root = JsonRead::parseObject(body);
    if (!root) {
        return tl::unexpected(root.error());
    }
    QString error;
    Fields envelope(*root, error);
    std::optional<SubsonicResponseBody> response;
    envelope.record(u"subsonic-response", response);
    // Tested before the missing envelope, because a broken envelope leaves the response empty too
    // and would otherwise be reported as absent.
    if (!envelope.ok()) {
        return fail(JsonRead::kDecodingError, error);
    }
    if (!response) {
        return fail(JsonRead::kDecodingError, QStringLiteral("Key \"subsonic-response\": required record is missing."));
    }
    // Moves the record out of the optional, which spares a copy of its lists.
    return std::move(*response);
}

} // namespace larkspin::SubsonicResponse
