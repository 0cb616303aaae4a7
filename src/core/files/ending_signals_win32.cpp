// Holding back the ending signals on Windows: there are none to hold back (a
// console's interrupts come on a thread of their own).

#include "files/ending_signals.h"

namespace kld2kml {

struct EndingSignalsHeld::Previous {};

EndingSignalsHeld::EndingSignalsHeld() = default;

EndingSignalsHeld::~EndingSignalsHeld() = default;

}  // namespace kld2kml
