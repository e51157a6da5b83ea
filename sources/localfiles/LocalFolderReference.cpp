/*
 * Turns a folder path into a compact JSON record and back, checking the disk both ways. Making and
 * resolving go through the same stat helper, so neither gives a result unless a directory stands
 * at the path at that moment. Resolving then compares the stored device and inode with the current
 * ones; a mismatch still returns the path, only marked stale.
 */
#include "sources/localfiles/LocalFolderReference.h"

#include "core/json/ObjectReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace larkspin::LocalFolderReference {

namespace {

struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
};

// stat follows symbolic links, so a link to a folder passes and yields the identity of its target.
std::optional<Identity> folderIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return Identity{quint64(info.st_dev), quint64(info.st_ino)};
}

} // namespace

std::optional<QByteArray> make(const QString& folderPath)
{
    if (folderPath.isEmpty()) {
        return std::nullopt;
    }
    // Stored absolute because resolve refuses a relative path.
    const QString path = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    const auto identity = folderIdentity(path);
    if (!identity) {
        return std::nullopt;
    }
    QJsonObject object;
    object.insert(QStringLiteral("path"), path);
    // As text: JSON numbers lose precision above 2^53.
    object.insert(QStringLiteral("device"), QString::number(identity->device));
    object.insert(QStringLiteral("inode"), QString::number(identity->inode));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Resolved> resolve(const QByteArray& data)
{
    const Result<QJsonObject> object = JsonRead::parseObject(data);
    if (!object) {
        return std::nullopt;
    }
    // A key of another kind reads as absent: no path refuses the reference,
    // no identity only marks it stale.
    const JsonRead::ObjectReader reader(*object);
    const QString path = reader.lenientText("path").value_or(QString());
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return std::nullopt;
    }
    const auto identity = folderIdentity(path);
    if (!identity) {
        return std::nullopt;
    }
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = reader.lenientText("device").value_or(QString()).toULongLong(&deviceOk);
    const quint64 inode = reader.lenientText("inode").value_or(QString()).toULongLong(&inodeOk);
    // The ok flags keep a missing or malformed number, which parses as 0, from counting as a real
    // identity. A stored inode of 41 against 57 on disk makes same false, hence stale true.
    const bool same = deviceOk && inodeOk && device == identity->device && inode == identity->inode;
    return Resolved{QDir::cleanPath(path), !same};
}

} // namespace larkspin::LocalFolderReference
