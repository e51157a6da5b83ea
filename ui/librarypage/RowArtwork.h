#pragma once

// QObject first: moc cannot read <concepts> (pulled in by TaskSlot.h) before Qt's own headers.
#include <QObject>
#include <QQmlParserStatus>

#include "core/async/TaskSlot.h"
#include "ui/artwork/ArtworkImageLoader.h"

#include <QString>

#include <memory>
#include <stop_token>

namespace larkspin {

class ArtworkImageStore;

// The cover of one song row: loads the row's artwork address, else its
// thumbnail, through the engine's artwork loader and shows it from the
// image store. One load at a time per row: a new address (or the row leaving
// the screen) cancels the load in flight, whose late answer then writes
// nothing, so a row never shows another song's cover. The old image goes at
// once when the address changes. Main thread.
class RowArtwork : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString artURL READ artURL WRITE setArtURL NOTIFY inputsChanged)
    Q_PROPERTY(QString thumbnailURL READ thumbnailURL WRITE setThumbnailURL NOTIFY inputsChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    explicit RowArtwork(QObject* parent = nullptr);
    ~RowArtwork() override;

    // Tests give the loader and store themselves; QML takes the engine's.
    void attach(ArtworkImageLoader loader, std::shared_ptr<ArtworkImageStore> store);

    const QString& artURL() const { return artURL_; }
    void setArtURL(const QString& url);
    const QString& thumbnailURL() const { return thumbnailURL_; }
    void setThumbnailURL(const QString& url);
    // "image://larkspinartwork/<id>" while an image shows, else empty.
    const QString& source() const { return source_; }
    bool loading() const { return loading_; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void inputsChanged();
    void sourceChanged();
    void loadingChanged();

private:
    void restart();
    QCoro::Task<> run(QString art, QString thumbnail, std::stop_token stop);
    void show(const QImage& image);
    void clear();
    void setLoading(bool loading);

    ArtworkImageLoader loader_;
    std::shared_ptr<ArtworkImageStore> store_;
    QString artURL_;
    QString thumbnailURL_;
    QString source_;
    QString imageID_;
    bool loading_ = false;
    bool complete_ = false;
    TaskSlot task_;
};

} // namespace larkspin
