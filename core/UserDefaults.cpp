/*
 * Reads and writes typed values through one QSettings, and prepares the application's store file
 * before a QSettings opens it. Each getter looks at the kind of the stored variant, because a text
 * format hands numbers and flags back as strings, and answers the fallback for a kind it does not
 * accept. The static steps need no instance and work on the path from storePath().
 * adoptEarlierStore() belongs before setAsideUnusableStore(), so that a store it moved is vetted
 * too.
 */
#include "core/UserDefaults.h"

#include "core/StoredDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace larkspin {

// QSettings takes the organisation and application names as it is constructed, so both must be set
// by then.
UserDefaults::UserDefaults() : settings_(std::make_unique<QSettings>()) {}

UserDefaults::UserDefaults(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

// Defined here, where QSettings is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
UserDefaults::~UserDefaults() = default;

namespace {

// QSettings' stand-in when the application names no organisation.
const QString unnamedOrganisation = QStringLiteral("Unknown Organization");

// QSettings' own naming for the native format in the user scope.
QString storePathFor(const QString& organisation)
{
    // Without an application name the organisation serves twice: "Acme" alone gives Acme/Acme.conf
    // in the configuration folder.
    const QString application = QCoreApplication::applicationName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + organisation
           + QLatin1Char('/') + (application.isEmpty() ? organisation : application) + QStringLiteral(".conf");
}

bool isThere(const QString& path)
{
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link counts as there.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString UserDefaults::storePath()
{
    const QString organisation = QCoreApplication::organizationName();
    return storePathFor(organisation.isEmpty() ? unnamedOrganisation : organisation);
}

Result<bool> UserDefaults::adoptEarlierStore()
{
    const QString earlier = storePathFor(unnamedOrganisation);
    const QString current = storePath();
    // The paths are equal when the application names no organisation, which leaves nothing to
    // move.
    if (earlier == current || !isThere(earlier) || isThere(current)) {
        return false;
    }
    // A rename does not create folders. The result is not checked here, since a folder that is
    // still missing makes the rename fail and is reported below.
    QDir().mkpath(QFileInfo(current).absolutePath());
    // One rename keeps every byte and never replaces a store that appeared
    // meanwhile; whatever it moved is vetted at its new place like any store.
    const QByteArray from = QFile::encodeName(earlier);
    const QByteArray to = QFile::encodeName(current);
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL) {
        // A file system without the no-replace rename; the store was checked
        // missing a moment ago.
        moved = ::rename(from.constData(), to.constData());
    }
    if (moved == 0) {
        return true;
    }
    // Copied at once, because building the strings below may change errno.
    const int error = errno;
    // A store turned up after the check above. It wins, just as one found by that check does, and
    // this is no failure.
    if (error == EEXIST) {
        return false;
    }
    return fail(QStringLiteral("store_not_moved"),
                QStringLiteral("The settings at %1 could not be moved to %2: %3")
                    .arg(earlier, current, QString::fromLocal8Bit(std::strerror(error))));
}

std::optional<Error> UserDefaults::setAsideUnusableStore(const QDateTime& at)
{
    // QSettings judges the content itself; this reader only vets the file.
    const Result<bool> vetted = StoredDocument::load<bool>(
        storePath(), 4 * 1024 * 1024, at, [](const QByteArray&) { return std::optional<bool>(true); });
    // A missing store is the normal first run, not an error to report.
    if (vetted || vetted.error().code == QLatin1String("not_found")) {
        return std::nullopt;
    }
    return vetted.error();
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    // A missing key gives an invalid variant, which ends in the default branch.
    const QVariant value = settings_->value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        // Text-based formats give every value back as text.
        const QString text = value.toString();
        // The match is exact: "True" or "1" reads as the fallback.
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
        return fallback;
    }
    default:
        return fallback;
    }
}

double UserDefaults::doubleValue(const QString& key, double fallback) const
{
    const QVariant value = settings_->value(key);
    bool ok = false;
    double number = 0;
    // Bool is not among the accepted kinds, so a stored true gives the fallback and not 1. In the
    // default branch `ok` stays false.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        number = value.toString().toDouble(&ok);
        break;
    default:
        break;
    }
    // Text such as "inf" or "nan" parses with `ok` set, so the finite check is still needed.
    return ok && std::isfinite(number) ? number : fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const
{
    const QVariant value = settings_->value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

QStringList UserDefaults::stringListValue(const QString& key, const QStringList& fallback) const
{
    const QVariant value = settings_->value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // The INI format gives a one-item list back as its item.
        return {value.toString()};
    // An empty list skips the loop and comes back empty, not as the fallback.
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant& item : value.toList()) {
            if (item.typeId() != QMetaType::QString) {
                return fallback;
            }
            list.append(item.toString());
        }
        return list;
    }
    default:
        return fallback;
    }
}

bool UserDefaults::contains(const QString& key) const
{
    // True for a value of whatever kind, even one that a typed getter would answer with its
    // fallback.
    return settings_->contains(key);
}

void UserDefaults::setBool(const QString& key, bool value)
{
    settings_->setValue(key, value);
}

void UserDefaults::setDouble(const QString& key, double value)
{
    if (std::isfinite(value)) {
        settings_->setValue(key, value);
    }
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
}

void UserDefaults::setStringList(const QString& key, const QStringList& value)
{
    settings_->setValue(key, value);
}

void UserDefaults::remove(const QString& key)
{
    // QSettings removes the keys below this one as well: removing "hints" also drops
    // "hints/first".
    settings_->remove(key);
}

void UserDefaults::sync()
{
    // Also picks up changes that another process has written to the same store.
    settings_->sync();
}

} // namespace larkspin
