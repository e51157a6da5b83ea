#pragma once

#include <cstdint>

namespace larkspin {

// Every particle's fixed, random-looking property (a flake's x, a ray's
// length) is one call with an index of its own, so no decoration stores
// particles and two draws of one moment are identical. A real in
// [0, 0.99999] in steps of 0.00001; seed 0 with index 0 gives 0.
double seasonalNoise(std::int64_t seed, std::int64_t index);

} // namespace larkspin
