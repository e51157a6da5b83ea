#pragma once

namespace larkspin {

// Registers the decorations under "Larkspin" 1.0 (once per process, before
// an engine imports the module): the drawn items and the "SeasonalPalette"
// and "SeasonalSeek" singletons. The items move only on an engine that has a
// SeasonalTimeline (SeasonalTimeline::install); elsewhere they stay still.
void registerSeasonalTypes();

} // namespace larkspin
