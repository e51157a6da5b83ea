#pragma once

#include "core/PlaybackSource.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

namespace larkspin {

// What the floating controls row under the artwork layout draws, and the
// actions its glyphs and source button run. The panel's sync fills it; the
// row's window controller shows and hides its content through `visible`.
// Main thread.
class FloatingControlsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool transportDisabled READ transportDisabled NOTIFY transportDisabledChanged)
    // The current source's string form ("youtube", "local_files", …).
    Q_PROPERTY(QString current READ currentName NOTIFY currentChanged)
    Q_PROPERTY(QString currentIcon READ currentIcon NOTIFY currentIconChanged)
    // The source button's options, as the panel's source switching lists them.
    Q_PROPERTY(QVariantList sourceOptions READ sourceOptions NOTIFY sourceOptionsChanged)
    Q_PROPERTY(bool showsNudgeDot READ showsNudgeDot NOTIFY showsNudgeDotChanged)
    Q_PROPERTY(bool christmasTree READ christmasTree NOTIFY christmasTreeChanged)
    Q_PROPERTY(bool seasonalRunning READ seasonalRunning NOTIFY seasonalRunningChanged)
    // The row's content shows; while false it is transparent and takes no
    // pointer, and its window stays where it is.
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit FloatingControlsModel(QObject* parent = nullptr);
    ~FloatingControlsModel() override;

    bool isPlaying() const { return isPlaying_; }
    void setPlaying(bool playing);
    bool transportDisabled() const { return transportDisabled_; }
    void setTransportDisabled(bool disabled);
    PlaybackSource current() const { return current_; }
    QString currentName() const { return toString(current_); }
    void setCurrent(PlaybackSource source);
    const QString& currentIcon() const { return currentIcon_; }
    void setCurrentIcon(const QString& icon);
    const QVariantList& sourceOptions() const { return sourceOptions_; }
    void setSourceOptions(const QVariantList& options);
    bool showsNudgeDot() const { return showsNudgeDot_; }
    void setShowsNudgeDot(bool shows);
    bool christmasTree() const { return christmasTree_; }
    void setChristmasTree(bool tree);
    bool seasonalRunning() const { return seasonalRunning_; }
    void setSeasonalRunning(bool running);
    bool visible() const { return visible_; }
    void setVisible(bool visible);

    // Each does nothing until set.
    std::function<void()> onPrevious;
    std::function<void()> onPlayPause;
    std::function<void()> onNext;
    std::function<void()> onTapSource;
    std::function<void(PlaybackSource)> onSelectSource;

    // The row's glyphs and source button.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void next();
    Q_INVOKABLE void tapSource();
    // A source chosen from the fan by its string form; a text that names no
    // source is dropped.
    Q_INVOKABLE void selectSource(const QString& source);

signals:
    void isPlayingChanged();
    void transportDisabledChanged();
    void currentChanged();
    void currentIconChanged();
    void sourceOptionsChanged();
    void showsNudgeDotChanged();
    void christmasTreeChanged();
    void seasonalRunningChanged();
    void visibleChanged();

private:
    bool isPlaying_ = false;
    bool transportDisabled_ = false;
    PlaybackSource current_ = PlaybackSource::youtube;
    QString currentIcon_ = QStringLiteral("play.rectangle");
    QVariantList sourceOptions_;
    bool showsNudgeDot_ = false;
    bool christmasTree_ = false;
    bool seasonalRunning_ = true;
    bool visible_ = false;
};

} // namespace larkspin
