#pragma once

#include "core/json/ObjectReader.h"

#include <QJsonObject>

// The seven texts that a favourite and a recent play share, in the same order
// and under the same keys: id, title, artist, artworkURL, thumbnailURL,
// videoID and url. All are required when read.
namespace larkspin::TrackTexts {

template <typename Record>
void read(JsonRead::ObjectReader& r, Record& record)
{
    record.id = r.requiredText("id");
    record.title = r.requiredText("title");
    record.artist = r.requiredText("artist");
    record.artworkURL = r.requiredText("artworkURL");
    record.thumbnailURL = r.requiredText("thumbnailURL");
    record.videoID = r.requiredText("videoID");
    record.url = r.requiredText("url");
}

template <typename Record>
QJsonObject write(const Record& record)
{
    return QJsonObject{
        {QStringLiteral("id"), record.id},
        {QStringLiteral("title"), record.title},
        {QStringLiteral("artist"), record.artist},
        {QStringLiteral("artworkURL"), record.artworkURL},
        {QStringLiteral("thumbnailURL"), record.thumbnailURL},
        {QStringLiteral("videoID"), record.videoID},
        {QStringLiteral("url"), record.url},
    };
}

} // namespace larkspin::TrackTexts
