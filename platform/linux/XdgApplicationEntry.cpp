/*
 * Replaces the user's copy of a desktop entry with the installed one when that copy's Exec starts
 * a different program. The user's copy is read and compared first, so the installed entry is read
 * only when it is needed.
 */
#include "platform/linux/XdgApplicationEntry.h"

#include "core/StoredDocument.h"
#include "platform/linux/DesktopEntryPolicy.h"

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
    // A copy that cannot be read, for whatever reason, is treated as no copy: success, with
    // nothing written.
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
    // A desktop entry, read by the desktop as any other: the usual mode.
    if (const Result<void> written = StoredDocument::write(userEntryPath(), *installed, {.newFileMode = 0644});
        !written) {
        // A failed write gets this class's error code and keeps its message, while a failed read
        // of the installed entry is passed on unchanged.
        return tl::unexpected(entryError(written.error().message));
    }
    return {};
}

} // namespace larkspin
