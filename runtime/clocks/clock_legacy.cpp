/*
** runtime/clocks/clock_legacy.cpp
** The older clock and time calls, kept for external objects built against
** them.
*/
#include "qor/clock.h"

#include "runtime/timing/setclock_record.h"

extern "C" {

void clock_xdelay(qorclock *c, qlong delay) { clock_delay(c, delay); }

void clock_xset(qorclock *c, qlong time) { clock_set(c, time); }

void clock_xunset(qorclock *c) { clock_unset(c); }

qlong gettime(void) { return static_cast<qlong>(clock_returntime()); }

qlong getschedtime(void) { return static_cast<qlong>(clock_returntime()); }

qlong getexttime(void) { return static_cast<qlong>(qor::setclock_externaltime()); }

double gettime_forobject(void *x) {
    double t = 0;
    object_getftime(x, &t);
    return t;
}

qlong clock_getextfmt(void) { return 0; }

} // extern "C"
