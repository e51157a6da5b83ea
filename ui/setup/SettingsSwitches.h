#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace larkspin {

class SettingsStore;

// On/off settings bound two-way for a settings page: QML reads
// `values[key]` and writes through set(key, on); a change made anywhere
// else shows at once. Keys outside the page's table do nothing.
class SettingsSwitches : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap values READ values NOTIFY changed)

public:
    struct Entry {
        QString key;
        bool (SettingsStore::*get)() const;
        void (SettingsStore::*set)(bool);
        void (SettingsStore::*changed)(bool);
    };

    SettingsSwitches(SettingsStore& settings, QList<Entry> entries, QObject* parent = nullptr);

    QVariantMap values() const;
    Q_INVOKABLE void set(const QString& key, bool on);

signals:
    void changed();

private:
    SettingsStore& settings_;
    QList<Entry> entries_;
};

} // namespace larkspin
