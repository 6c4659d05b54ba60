#pragma once
// The board reseeds the shared generator with the millisecond of the wall clock (0..999) when a
// puzzle is cut, when it is scattered and when the tray deals its pieces, so two games of one
// picture differ. A run that must play the same every time (a test, a replayed bug report) pins
// that seed: PinClockSeed inside the process, or the environment variable TESSELLAR_CLOCK_SEED
// for a whole program run. A pin set in the process wins over the environment.
#include <optional>

namespace board {

// The seed for the next reseed: the pinned value, else the wall clock's millisecond.
int ClockSeed();
// Pins ClockSeed to `seed`; nullopt returns it to the environment variable or the wall clock.
void PinClockSeed(std::optional<int> seed);

}  // namespace board
