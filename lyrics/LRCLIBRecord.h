#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace larkspin {

// One lyrics record of the LRCLIB API, decoded leniently: only "id" is
// required; a field of the wrong kind counts as absent.
struct LRCLIBRecord {
    qint64 id = 0;
    QString trackName;
    QString artistName;
    std::optional<double> duration;
    bool instrumental = false;
    std::optional<QString> syncedLyrics;

    friend bool operator==(const LRCLIBRecord&, const LRCLIBRecord&) = default;

    static std::optional<LRCLIBRecord> fromJson(const QJsonValue& value);
    // A body that must be one JSON object.
    static std::optional<LRCLIBRecord> fromBody(const QByteArray& body);
};

// A JSON array of records where a bad element is stepped over and counted.
struct LRCLIBRecordArray {
    QList<LRCLIBRecord> elements;
    qint64 skippedCount = 0;

    // None when the body is not a JSON array.
    static std::optional<LRCLIBRecordArray> fromBody(const QByteArray& body);
};

} // namespace larkspin
