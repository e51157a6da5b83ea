#pragma once

#include "core/async/ManualClock.h"
#include "tests/support/MusicKitRig.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace larkspin::test {

// The controller of MusicKitRig on a clock that stands still, its cache in a
// folder of its own, with its logs and the catalogue's calls read as text.
struct MusicKitWorld {
    explicit MusicKitWorld(std::optional<QUrl> apiOrigin = std::nullopt) : rig(clock, folder.path(), apiOrigin) {}
    ~MusicKitWorld()
    {
        // The cache's load and saves run on its own queue, into `folder`.
        rig.controller->songIDCache().waitForIdle();
    }

    // The app log's lines of one category.
    QStringList logged(const QString& category) const
    {
        QStringList out;
        for (qsizetype i = 0; i < rig.lines.size(); ++i) {
            if (rig.categories.value(i) == category) {
                out.append(rig.lines.at(i));
            }
        }
        return out;
    }
    // The catalogue's calls as "kind term limit", "songsByID ids" or "data url".
    QStringList calls() const
    {
        QStringList out;
        for (const FakeMusicCatalog::Call& call : rig.catalog.calls) {
            if (call.kind == QLatin1String("songsByID")) {
                out.append(call.kind + u' ' + call.ids.join(u','));
            } else if (call.kind == QLatin1String("data")) {
                out.append(call.kind + u' ' + call.url.toString(QUrl::FullyEncoded));
            } else if (call.term.isEmpty()) {
                out.append(call.kind);
            } else {
                out.append(call.kind + u' ' + call.term + u' ' + QString::number(call.limit));
            }
        }
        return out;
    }

    QTemporaryDir folder;
    ManualClock clock;
    MusicKitRig rig;
    FakeMusicPermissions& permissions = rig.permissions;
    FakeMusicCatalog& catalog = rig.catalog;
    QStringList& componentLines = rig.componentLines;
    std::unique_ptr<MusicKitController>& controller = rig.controller;
};

} // namespace larkspin::test
