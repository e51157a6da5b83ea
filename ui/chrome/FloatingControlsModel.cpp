/*
 * Holds the state the floating row's QML binds to and passes the row's clicks on to callbacks.
 * State flows in through the setters, which signal only real changes, and actions flow out through
 * the invokable methods. The actions change no state here: a click shows in the row only once the
 * owner calls a setter.
 */
#include "ui/chrome/FloatingControlsModel.h"

namespace larkspin {

namespace {

// The field is written before the signal goes out, so a handler reads the new value. An equal
// value emits nothing, which spares the bindings a new evaluation when the same state is set
// again.
template <typename T, typename Signal>
void assign(FloatingControlsModel* model, T& field, const T& value, Signal changed)
{
    if (field != value) {
        field = value;
        emit(model->*changed)();
    }
}

// Calling an empty std::function throws, so an action nobody has set is skipped here.
void run(const std::function<void()>& action)
{
    if (action) {
        action();
    }
}

} // namespace

FloatingControlsModel::FloatingControlsModel(QObject* parent)
    : QObject(parent)
{
}

FloatingControlsModel::~FloatingControlsModel() = default;

void FloatingControlsModel::setPlaying(bool playing)
{
    assign(this, isPlaying_, playing, &FloatingControlsModel::isPlayingChanged);
}

void FloatingControlsModel::setTransportDisabled(bool disabled)
{
    assign(this, transportDisabled_, disabled, &FloatingControlsModel::transportDisabledChanged);
}

void FloatingControlsModel::setCurrent(PlaybackSource source)
{
    assign(this, current_, source, &FloatingControlsModel::currentChanged);
}

void FloatingControlsModel::setCurrentIcon(const QString& icon)
{
    assign(this, currentIcon_, icon, &FloatingControlsModel::currentIconChanged);
}

void FloatingControlsModel::setSourceOptions(const QVariantList& options)
{
    // Lists are compared by content, so a freshly built but equal list does not make the row
    // rebuild its options.
    assign(this, sourceOptions_, options, &FloatingControlsModel::sourceOptionsChanged);
}

void FloatingControlsModel::setShowsNudgeDot(bool shows)
{
    assign(this, showsNudgeDot_, shows, &FloatingControlsModel::showsNudgeDotChanged);
}

void FloatingControlsModel::setChristmasTree(bool tree)
{
    assign(this, christmasTree_, tree, &FloatingControlsModel::christmasTreeChanged);
}

void FloatingControlsModel::setSeasonalRunning(bool running)
{
    assign(this, seasonalRunning_, running, &FloatingControlsModel::seasonalRunningChanged);
}

void FloatingControlsModel::setVisible(bool visible)
{
    assign(this, visible_, visible, &FloatingControlsModel::visibleChanged);
}

void FloatingControlsModel::previous()
{
    run(onPrevious);
}

void FloatingControlsModel::playPause()
{
    run(onPlayPause);
}

void FloatingControlsModel::next()
{
    run(onNext);
}

void FloatingControlsModel::tapSource()
{
    run(onTapSource);
}

void FloatingControlsModel::selectSource(const QString& source)
{
    // The text comes from QML and may name no source. A valid choice is only reported; the current
    // source stays as it is until setCurrent is called.
    const std::optional<PlaybackSource> chosen = playbackSourceFromString(source);
    if (chosen && onSelectSource) {
        onSelectSource(*chosen);
    }
}

} // namespace larkspin
