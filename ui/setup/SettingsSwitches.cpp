/*
 * Serves a page's on/off settings from a table of SettingsStore member pointers, so reading,
 * writing and change notices for a key all come from its one entry.
 */
#include "ui/setup/SettingsSwitches.h"

#include "settings/SettingsStore.h"

namespace larkspin {

SettingsSwitches::SettingsSwitches(SettingsStore& settings, QList<Entry> entries, QObject* parent)
    : QObject(parent), settings_(settings), entries_(std::move(entries))
{
    for (const Entry& e : entries_) {
        connect(&settings_, e.changed, this, &SettingsSwitches::changed);
    }
}

QVariantMap SettingsSwitches::values() const
{
    QVariantMap out;
    for (const Entry& e : entries_) {
        out.insert(e.key, (settings_.*e.get)());
    }
    return out;
}

void SettingsSwitches::set(const QString& key, bool on)
{
    // Sends no notice itself: changed() comes from the store's signals alone.
    for (const Entry& e : entries_) {
        if (e.key == key) {
            (settings_.*e.set)(on);
            return;
        }
    }
}

} // namespace larkspin
