#pragma once

#include "core/DocumentFiles.h"

#include <QString>

#include <optional>

namespace larkspin::test {

// The real file system with one chosen step of a document write made to fail
// the way a full disk fails it, for as long as `failing` names it.
class FailingDocumentFiles final : public DocumentFiles {
public:
    enum class Step { folder, create, write, sync, close, rename };

    std::optional<Step> failing;
    int removed = 0; // copies thrown away

    static const char* name(Step step)
    {
        switch (step) {
        case Step::folder: return "folder";
        case Step::create: return "create";
        case Step::write: return "write";
        case Step::sync: return "sync";
        case Step::close: return "close";
        case Step::rename: return "rename";
        }
        return "?";
    }
    static constexpr Step allSteps[] = {Step::folder, Step::create, Step::write, Step::sync, Step::close, Step::rename};

    std::optional<Standing> examine(const QString& path) override { return real().examine(path); }
    std::optional<QString> resolve(const QString& path) override { return real().resolve(path); }
    Result<void> makeFolders(const QString& path, mode_t mode) override
    {
        return failing == Step::folder ? full() : real().makeFolders(path, mode);
    }
    Result<int> create(const QString& path, mode_t mode) override
    {
        if (failing == Step::create) {
            return full();
        }
        return real().create(path, mode);
    }
    Result<void> write(int handle, const QByteArray& bytes) override
    {
        // Half of it reaches the copy, as on a disk that fills up midway.
        return failing == Step::write ? (void)real().write(handle, bytes.left(bytes.size() / 2)), full()
                                      : real().write(handle, bytes);
    }
    Result<void> sync(int handle) override { return failing == Step::sync ? full() : real().sync(handle); }
    Result<void> close(int handle) override
    {
        const Result<void> closed = real().close(handle);
        return failing == Step::close ? full() : closed;
    }
    Result<void> rename(const QString& from, const QString& to) override
    {
        return failing == Step::rename ? full() : real().rename(from, to);
    }
    void remove(const QString& path) override
    {
        ++removed;
        real().remove(path);
    }

private:
    static DocumentFiles& real() { return systemDocumentFiles(); }
    static tl::unexpected<Error> full()
    {
        return tl::unexpected(Error{QStringLiteral("write_failed"), QStringLiteral("No space left on device.")});
    }
};

} // namespace larkspin::test
