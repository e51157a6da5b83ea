#pragma once

#include "core/SaveHealth.h"
#include "core/StoredDocument.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace larkspin {

// One document's saves, made on its owner's queue: each written whole by
// StoredDocument::write, and a change between failing and working saves (a
// disk that fills up or turns read-only, and is mended) told to the owner on
// the owner's own thread (on the writing thread when there is no owner), once
// per change rather than at every save.
class DocumentSaver {
public:
    // `line` is what to log, `failing` the state it starts.
    using Changed = std::function<void(const QString& line, bool failing)>;

    DocumentSaver(QString path, QObject* owner, Changed changed, StoredDocument::WriteOptions options = {})
        : path_(std::move(path)),
          owner_(owner),
          changed_(std::move(changed)),
          options_(options),
          health_(path_.section(QLatin1Char('/'), -1))
    {
    }

    // On the owner's queue, one save at a time.
    Result<void> save(const QByteArray& bytes) { return saveTo(path_, bytes); }
    // The same for a document of this kind under another name (one file per
    // list in a folder): they share one state.
    Result<void> saveTo(const QString& path, const QByteArray& bytes)
    {
        const Result<void> written = StoredDocument::write(path, bytes, options_);
        if (const std::optional<QString> line = health_.note(written)) {
            if (!owner_) {
                changed_(*line, health_.failing());
            } else {
                QMetaObject::invokeMethod(
                    owner_, [changed = changed_, text = *line, failing = health_.failing()] { changed(text, failing); },
                    Qt::QueuedConnection);
            }
        }
        return written;
    }

private:
    const QString path_;
    QObject* const owner_;
    const Changed changed_;
    const StoredDocument::WriteOptions options_;
    SaveHealth health_;
};

} // namespace larkspin
