#pragma once

class QQmlEngine;

namespace larkspin {

class ArtworkService;
class Clock;

// Installs what ArtworkView.qml needs on this engine: the "larkspinartwork"
// image provider and the views' loader and clock, and registers
// ArtworkViewModel and RoundedArtworkImage under "Larkspin" 1.0. Call before
// loading QML; the service and the clock must outlive the engine.
// The QML types alone, once per process.
void registerArtworkViewModelType();
void registerArtworkViewTypes(ArtworkService& service, Clock& clock, QQmlEngine& engine);

} // namespace larkspin
