#pragma once

#include <QObject>

#include <chrono>

namespace larkspin {

// What the process's Qt Quick renderer can draw, for QML. Qt Quick's
// software renderer has no shader effects: an effect item there draws
// nothing, and merely creating one makes the effects module open an OpenGL
// context to learn its limits (mapping a software rasteriser the app chose
// software drawing to avoid). Views make their effects only when
// `shaderEffects` holds and draw a plain stand-in otherwise:
//   Loader { active: Rendering.shaderEffects; sourceComponent: … }
//   layer.enabled: Rendering.shaderEffects && …
class Rendering : public QObject {
    Q_OBJECT
    // Fixed for the process once the first window exists.
    Q_PROPERTY(bool shaderEffects READ shaderEffects CONSTANT)

public:
    using QObject::QObject;

    static Rendering& shared();

    // Chooses the renderer of every Qt Quick window of the process, by
    // QuickRendererPolicy over this process's environment and platform;
    // before the first window, which fixes it.
    static void chooseRenderer(bool directRenderingOffered);

    bool shaderEffects() const;

    // Whether Qt Quick draws with its software renderer (fixed like the
    // renderer), and the least time between two of its animated frames
    // there: 1/30 s rounded up.
    static bool drawsInSoftware();
    static constexpr std::chrono::milliseconds softwareFrameInterval{34};
};

} // namespace larkspin
