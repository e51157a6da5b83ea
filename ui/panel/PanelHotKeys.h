#pragma once

#include <QString>

namespace larkspin {

class MiniPlayerModel;
class NowPlayingService;

// The global shortcuts the player view answers: the six transport actions.
namespace PanelHotKeys {

// A shortcut, by its action's raw value; every other value is ignored (the
// delegate and other surfaces handle the rest).
void handle(const QString& action, MiniPlayerModel& model, NowPlayingService& nowPlaying);

} // namespace PanelHotKeys

} // namespace larkspin
