// Rounding a double to a number of decimals, as the strategies and the
// colour codec present measured values.
#pragma once

namespace kesvo {

// x rounded to `digits` decimals: written in fixed-point notation, correctly
// rounded from the exact binary value with ties to even, and read back.
// Non-finite values come back unchanged.
double round_to(double x, int digits);

}  // namespace kesvo
