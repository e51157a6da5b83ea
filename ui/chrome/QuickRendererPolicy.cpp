/*
 * Picks the renderer from the given facts alone, without reading the environment itself; the first
 * rule that applies decides, and a backend named by the user comes before all others.
 */
#include "ui/chrome/QuickRendererPolicy.h"

namespace larkspin::QuickRendererPolicy {

namespace {

// Mesa reads the variable as a boolean: unset, empty, "0" and "false" are off.
bool switchedOn(const QByteArray& value)
{
    const QByteArray v = value.trimmed().toLower();
    return !v.isEmpty() && v != "0" && v != "false";
}

} // namespace

Renderer choose(const Facts& facts)
{
    if (!facts.quickBackend.trimmed().isEmpty() || !facts.rhiBackend.trimmed().isEmpty()) {
        return Renderer::qtDefault;
    }
    const bool windowed = facts.platform == QLatin1String("xcb") || facts.platform == QLatin1String("wayland");
    if (!windowed) {
        return Renderer::qtDefault;
    }
    // Either reason is enough: on xcb with direct rendering offered, LIBGL_ALWAYS_SOFTWARE=1 still
    // gives the software renderer.
    return switchedOn(facts.forceSoftwareGl) || !facts.directRenderingOffered ? Renderer::software
                                                                                : Renderer::qtDefault;
}

} // namespace larkspin::QuickRendererPolicy
