#pragma once

#include "core/Playlist.h"
#include "core/async/Clock.h"
#include "core/async/SerialQueue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class DocumentFiles;
class DocumentSaver;

namespace PlaylistOrderPolicy {
// The playlist with its items in the saved order: the listed tracks first
// (a repeated id at its first place, tracks sharing an id in their order),
// then the tracks the order does not know, as the source lists them.
Playlist apply(const Playlist& playlist, const QStringList& order);
// Nothing unless the bytes are one JSON object of arrays of texts.
std::optional<QHash<QString, QStringList>> decode(const QByteArray& bytes);
QByteArray encode(const QHash<QString, QStringList>& orders);
} // namespace PlaylistOrderPolicy

// The track order the user set by dragging rows, one order per playlist key
// ("yt:<id>", "music:<id>"), laid over every new copy of the list; kept
// whole in "playlist_order.json" in the support folder. A file that cannot
// be read as a whole is moved aside and logged, so the first new order does
// not overwrite the saved ones. Main thread; writes on the store's queue.
class PlaylistOrderStore {
public:
    static constexpr const char* fileName = "playlist_order.json";
    static constexpr qint64 maxFileBytes = 16LL * 1024 * 1024;

    using Log = std::function<void(const QString& message, const QString& category)>;

    // `log` is called on the store's queue too; LogService when empty.
    PlaylistOrderStore(const QString& supportDir, Clock& clock, Log log = {}, DocumentFiles* files = nullptr);

    Playlist apply(const Playlist& playlist, const QString& key) const;
    // Replaces the key's order (an empty one too) and writes the table.
    void setOrder(const QStringList& trackIDs, const QString& key);

    QString filePath() const { return path_; }
    void waitForWrites() { queue_.waitForIdle(); }

private:
    QString path_;
    QHash<QString, QStringList> orders_;
    std::shared_ptr<DocumentSaver> saver_;
    SerialQueue queue_{QStringLiteral("Larkspin.playlistOrder")};
};

} // namespace larkspin
