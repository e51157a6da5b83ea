#pragma once

namespace larkspin {

// Registers what the marquee line and the seek bar need in QML under
// "Larkspin" 1.0: the type MarqueeController, the singleton Marquee
// (Marquee.font(size, weight, design) → font, Marquee.textWidth(text, font)),
// the singleton Seekbar (the seek bar's rules, SeekbarPolicy), the type
// MarqueeLoopStepper that moves a looping line and the singleton
// MarqueePacer. Call once before loading QML; later calls do nothing.
void registerMarqueeTypes();

} // namespace larkspin
