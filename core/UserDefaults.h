#pragma once

#include "core/async/Result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace larkspin {

// The application's plain key-value defaults (one-time hints, small flags
// and numbers that are not user settings). Backed by QSettings: the
// application's own store by default, or an INI file at a given path (tests
// point it into a temporary folder). Main thread. A key holding a value of
// another kind reads as the fallback.
class UserDefaults {
public:
    // The application's own store (QSettings with the application's
    // organisation and name, in the user's configuration folder).
    UserDefaults();
    // An INI file at `filePath`; created on the first write.
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    bool boolValue(const QString& key, bool fallback = false) const;
    double doubleValue(const QString& key, double fallback = 0) const;
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    // A list of strings; a list holding anything else reads as the fallback.
    QStringList stringListValue(const QString& key, const QStringList& fallback = {}) const;
    bool contains(const QString& key) const;

    void setBool(const QString& key, bool value);
    // A NaN or an infinity is not stored (the key keeps its old value).
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);

    // Writes pending changes to disk now (QSettings also does so on its own).
    void sync();

    // The application's own store file, where QSettings keeps it for the
    // application's organisation and name.
    static QString storePath();
    // Called once the application's identity is set and before anything
    // opens its store: the store that earlier builds kept under QSettings'
    // stand-in organisation name (they named none) moves to storePath(), as
    // it is, unless a store is there already. Answers whether it moved, or
    // why it could not (it then stays where it was).
    static Result<bool> adoptEarlierStore();
    // Called before anything opens the application's store: QSettings would
    // wait forever on a FIFO there and read any size of file. Whatever is at
    // storePath() and is not a regular file under 4 MiB is moved aside
    // (StoredDocument), so the app starts with empty defaults; answers why,
    // or nothing when the store was fine or absent.
    static std::optional<Error> setAsideUnusableStore(const QDateTime& at);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace larkspin
