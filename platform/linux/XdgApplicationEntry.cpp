#include "platform/linux/XdgApplicationEntry.h"

#include "core/StoredDocument.h"
#include "platform/linux/DesktopEntryPolicy.h"

#include <QSaveFile>
#include <QStandardPaths>

namespace larkspin {

namespace {

constexpr qint64 kEntryLimit = 64 * 1024;

Error entryError(const QString& message)
{
    return Error{QStringLiteral("application_entry_failed"), message};
}

} // namespace

XdgApplicationEntry::XdgApplicationEntry(QString fileName, QString dataHome)
    : fileName_(std::move(fileName)), dataHome_(std::move(dataHome))
{
}

QString XdgApplicationEntry::defaultDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString XdgApplicationEntry::userEntryPath() const
{
    return dataHome_ + QStringLiteral("/applications/") + fileName_;
}

Result<void> XdgApplicationEntry::yieldToInstalled(const QString& installedEntry, const QString& program) const
{
    const Result<QByteArray> user = StoredDocument::read(userEntryPath(), kEntryLimit);
    if (!user) {
        return {};
    }
    if (DesktopEntryPolicy::execProgram(DesktopEntryPolicy::mainGroup(*user).value("Exec")) == program) {
        return {};
    }
    const Result<QByteArray> installed = StoredDocument::read(installedEntry, kEntryLimit);
    if (!installed) {
        return tl::unexpected(installed.error());
    }
    QSaveFile file(userEntryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(*installed) != installed->size() || !file.commit()) {
        return tl::unexpected(entryError(file.errorString()));
    }
    return {};
}

} // namespace larkspin
