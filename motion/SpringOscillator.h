#pragma once

// A damped harmonic oscillator released at rest from 0 towards 1: the one
// motion behind the interface's spring easings and the desktop lyrics' line
// springs. Pure.
namespace larkspin::SpringOscillator {

// The oscillator's undamped angular frequency (radians per second) and its
// damping ratio: below 1 it overshoots, 1 and above it creeps up without
// passing the target.
struct Shape {
    double angularFrequency = 0;
    double dampingRatio = 1;
};

// By the period of the undamped spring in seconds (angular frequency
// 2π/response) and the damping ratio, as the interface's springs are given.
Shape fromResponse(double response, double dampingRatio);

// By the physical constants: angular frequency √(stiffness / mass), damping
// ratio damping / (2·√(stiffness·mass)). Response 0.45 s at ratio 1 is
// stiffness (2π/0.45)² and damping 2·√stiffness for mass 1.
Shape fromPhysical(double stiffness, double damping, double mass);

struct Motion {
    double position = 0;
    double velocity = 0;
};

// Where the oscillator is `seconds` after release and how fast it moves (per
// second). At and before the release it rests at 0. A ratio within 1e-9 of 1
// counts as critical: the closed forms either side of it divide by a
// frequency that vanishes there.
Motion at(double seconds, Shape shape);

} // namespace larkspin::SpringOscillator
