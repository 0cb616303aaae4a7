// Holding back the ending signals on POSIX systems: the thread's signal mask.

#include "files/ending_signals.h"

#include <pthread.h>
#include <signal.h>

namespace kld2kml {

struct EndingSignalsHeld::Previous {
    sigset_t mask;
};

EndingSignalsHeld::EndingSignalsHeld() : previous_(std::make_unique<Previous>())
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &previous_->mask);
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &previous_->mask, nullptr);
}

}  // namespace kld2kml
