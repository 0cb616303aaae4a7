#pragma once

// The signals that end a program, held back from the threads a thread starts meanwhile.

#include <memory>

namespace kld2kml {

// While it lives, the interrupts and requests that end a program by default
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held back from the thread that made
// it; a thread it starts meanwhile inherits that and keeps them held back for
// good. Gone, the thread's signals are as they were, and one held back
// meanwhile arrives. Windows has no such signals: there it does nothing
// (ending_signals_posix.cpp, ending_signals_win32.cpp).
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
    ~EndingSignalsHeld();

private:
    struct Previous;  // the thread's signal mask before
    std::unique_ptr<Previous> previous_;
};

}  // namespace kld2kml
