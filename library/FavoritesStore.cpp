#include "library/FavoritesStore.h"

#include "core/StoredDocument.h"
#include "settings/SettingsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace larkspin {

namespace {

std::optional<QList<QJsonObject>> decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    // Elements that are not records are left out; the others load.
    QList<QJsonObject> items;
    for (const QJsonValue& value : document.array()) {
        if (value.isObject()) {
            items.append(value.toObject());
        }
    }
    return items;
}

} // namespace

FavoritesStore::FavoritesStore(const QString& supportDir, Clock& clock, QObject* parent)
    : QObject(parent), path_(QDir(supportDir).filePath(QString::fromLatin1(fileName)))
{
    load(clock);
}

FavoritesStore::~FavoritesStore() = default;

void FavoritesStore::load(Clock& clock)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC);
    Result<QList<QJsonObject>> loaded = StoredDocument::load<QList<QJsonObject>>(path_, maxFileBytes, at, &decode);
    if (loaded) {
        items_ = std::move(*loaded);
    }
}

void FavoritesStore::setItems(QList<QJsonObject> items)
{
    items_ = std::move(items);
    emit itemsChanged();
    QJsonArray array;
    for (const QJsonObject& item : std::as_const(items_)) {
        array.append(item);
    }
    queue_.async([path = path_, bytes = QJsonDocument(array).toJson(QJsonDocument::Compact)] {
        // A failed write keeps the list in memory; the next change writes it all.
        (void)SettingsFile::writeFile(path, bytes);
    });
}

QCoro::Task<Result<void>> FavoritesStore::reset()
{
    if (!items_.isEmpty()) {
        items_.clear();
        emit itemsChanged();
    }
    co_return co_await queue_.run([path = path_]() -> Result<void> {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) {
            return {};
        }
        // A link is removed as a link; its target is not ours.
        QFile file(path);
        if (!file.remove()) {
            return fail(QStringLiteral("remove_failed"), file.errorString());
        }
        return {};
    });
}

} // namespace larkspin
