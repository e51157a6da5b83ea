#pragma once

#include "platform/Workspace.h"

namespace larkspin {

// No workspace of bundle identifiers here: no application is known, none is
// running or in front, and nothing opens.
class StandinWorkspace final : public Workspace {
public:
    std::optional<QString> applicationURL(const QString&) const override { return std::nullopt; }
    std::optional<qint64> runningProcess(const QString&) const override { return std::nullopt; }
    void openHidden(const QString&, std::function<void(std::optional<QString> error)> done) override
    {
        if (done) {
            done(QStringLiteral("Not available on this system"));
        }
    }
    void open(const QString&) override {}
    void openInBackground(const QString&) override {}
    std::optional<QString> frontmostApplication() const override { return std::nullopt; }
    void hide(qint64) override {}
    std::optional<ProcessRecord> processRecord(qint64) const override { return std::nullopt; }
};

} // namespace larkspin
