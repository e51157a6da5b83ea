#pragma once

#include "platform/Workspace.h"

#include <QHash>
#include <QStringList>

#include <mutex>

namespace larkspin::test {

// The Mac's workspace as the Spotify app's Mac road asks it: scripted
// installations, running processes and process records, and a record of the
// applications opened. Guarded by a lock: the probes ask it off the main thread.
class FakeWorkspace final : public Workspace {
public:
    void setInstalled(const QString& bundleID, std::optional<QString> url)
    {
        std::lock_guard lock(mutex_);
        urls_[bundleID] = std::move(url);
    }
    void setRunning(const QString& bundleID, std::optional<qint64> pid)
    {
        std::lock_guard lock(mutex_);
        pids_[bundleID] = pid;
    }
    void setRecord(ProcessRecord record)
    {
        std::lock_guard lock(mutex_);
        records_[record.pid] = std::move(record);
    }
    // What the next openHidden reports; none is success.
    std::optional<QString> openError;
    QStringList opened;

    std::optional<QString> applicationURL(const QString& bundleID) const override
    {
        std::lock_guard lock(mutex_);
        return urls_.value(bundleID);
    }
    std::optional<qint64> runningProcess(const QString& bundleID) const override
    {
        std::lock_guard lock(mutex_);
        return pids_.value(bundleID);
    }
    void openHidden(const QString& url, std::function<void(std::optional<QString> error)> done) override
    {
        opened << url;
        done(openError);
    }
    void open(const QString& url) override { opened << QStringLiteral("front ") + url; }
    void openInBackground(const QString& url) override { opened << QStringLiteral("background ") + url; }
    void setFrontmost(std::optional<QString> bundleID)
    {
        std::lock_guard lock(mutex_);
        frontmost_ = std::move(bundleID);
    }
    std::optional<QString> frontmostApplication() const override
    {
        std::lock_guard lock(mutex_);
        return frontmost_;
    }
    QList<qint64> hidden;
    void hide(qint64 pid) override { hidden << pid; }
    std::optional<ProcessRecord> processRecord(qint64 pid) const override
    {
        std::lock_guard lock(mutex_);
        const auto it = records_.constFind(pid);
        return it == records_.constEnd() ? std::nullopt : std::optional<ProcessRecord>(*it);
    }

private:
    mutable std::mutex mutex_;
    QHash<QString, std::optional<QString>> urls_;
    QHash<QString, std::optional<qint64>> pids_;
    QHash<qint64, ProcessRecord> records_;
    std::optional<QString> frontmost_;
};

} // namespace larkspin::test
