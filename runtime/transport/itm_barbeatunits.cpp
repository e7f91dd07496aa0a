/*
** runtime/transport/itm_barbeatunits.cpp
** Ticks to bars, beats and units and back: by time signature alone,
** relative to a transport's time-signature origin, and on a transport.
*/
#include "runtime/transport/itm_record.h"

#include <cmath>
#include <cstdint>

namespace {

// Positions far from the origin (tick counts near the 64-bit limit) stay
// at the limit rather than wrapping round to the other end.
qlong saturating_add(qlong a, qlong b) {
    // A sum can only overflow when both numbers have the same sign, so the sign of b alone tells
    // which end to stay at.
    qlong sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

} // namespace

namespace qor {

/* A double as a whole number, cut towards zero; what does not fit a
   64-bit integer is held at its ends, so outside text never overflows. */
qlong itm_whole(double v) {
    // Not-a-number fails both range tests below and would reach the cast, whose result is then
    // undefined.
    if (std::isnan(v))
        return 0;
    // The bounds lie just inside the 64-bit range of about 9.22e18, because casting a double from
    // outside it is undefined.
    if (v >= 9.0e18)
        return qlong(9000000000000000000LL);
    if (v <= -9.0e18)
        return -qlong(9000000000000000000LL);
    return qlong(v);
}

// Measures ticks from the origin, splits them counting from 0, then adds the origin's bar, beat
// and units. With 480 ticks a beat in 4/4 and the origin 1.1.0 at tick 0, 2500 ticks split into 1
// bar, 1 beat and 100 units, giving 2.2.100.
void itm_tickstobarbeatunits_relative(itm *t, double ticks, qlong *bars, qlong *beats,
                                      double *units) {
    double r = itm_globals().resolution;
    double d = ticks - t->originticks;
    qlong b = 0, be = 0;
    double u = 0;
    itm_tickstobarbeatunits_timesig(t->numerator, t->denominator, d, &b, &be, &u, 0);
    // The split by time signature returns units cut to whole ticks here, so the fraction of a tick
    // is added back.
    double frac = d - std::trunc(d);
    double un = t->originunits + u + frac;
    if (un >= r) {
        ++be;
        un -= r;
    }
    qlong bt = saturating_add(be, t->originbeat);
    // Keeps the division and the remainder below from dividing by zero.
    qlong num = t->numerator > 0 ? t->numerator : 1;
    // Beats count from 1, so a bar's last beat is num itself. In 4/4 a beat of 5 carries (5 - 1) /
    // 4 = 1 bar and becomes (5 - 1) % 4 + 1 = 1.
    if (bt > num) {
        b = saturating_add(b, (bt - 1) / num);
        bt = (bt - 1) % num + 1;
    }
    *bars = saturating_add(b, t->originbar);
    *beats = bt;
    *units = un;
}

void itm_barbeatunitstoticks_relative(itm *t, qlong bars, qlong beats, double units,
                                      double *ticks) {
    qlong e = bars - t->originbar;
    if (e >= 0) {
        double f = units - t->originunits;
        qlong h = beats - t->originbeat;
        if (f < 0) {
            --h;
            f += itm_globals().resolution;
        }
        // Borrows a bar when the beat lies before the origin's beat. With the origin at 1.3 in
        // 4/4, position 2.1 gives e = 1 and h = -2, which become 0 bars and 2 beats.
        if (h < 0) {
            h += t->numerator;
            --e;
        }
        double result = 0;
        itm_barbeatunitstoticks_timesig(t->numerator, t->denominator, e, h, f, &result, 0);
        // A negative distance means the position lies before the origin even though its bar does
        // not; it is left to the plain conversion below.
        if (result >= 0) {
            *ticks = result + t->originticks;
            return;
        }
    }
    // Positions before the origin are converted by the time signature alone, counting from 1 and
    // without adding originticks.
    itm_barbeatunitstoticks_timesig(t->numerator, t->denominator, bars, beats, units, ticks, 1);
}

} // namespace qor

extern "C" {

void itm_tickstobarbeatunits_timesig(qlong num, qlong den, double ticks, qlong *bars,
                                     qlong *beats, double *units, qlong onebased) {
    double r = qor::itm_globals().resolution;
    // The resolution is in ticks per quarter note, so at 480 an eighth-note beat has 240. A
    // denominator of 0 is taken as 1.
    double beat = r * 4.0 / double(den ? den : 1);
    double bar = double(num) * beat;
    qlong n = bar != 0 ? qor::itm_whole(ticks / bar) : 0;
    qlong wholebeat = qor::itm_whole(beat);
    // The remainder uses whole ticks, and a beat shorter than one tick is cut to 0, so it must be
    // tested before the modulo.
    qlong rem = wholebeat ? qor::itm_whole(std::fabs(ticks)) % wholebeat : 0;
    qlong b = n, be = 0;
    double u = double(rem);
    if (ticks >= 0) {
        be = beat != 0 ? qor::itm_whole((ticks - double(n) * bar) / beat) : 0;
        if (onebased) {
            ++b;
            ++be;
        }
    } else {
        qlong cut = beat != 0 ? qor::itm_whole((std::fabs(ticks) - std::fabs(double(n)) * bar) / beat)
                              : 0;
        be = num + (onebased ? 1 : 0) - cut;
        if (onebased)
            --b;
        // Units count forward from the start of a beat even before zero: 100 ticks before it, with
        // a beat of 480, gives 380.
        u = rem ? beat - double(rem) : 0;
    }
    *bars = b;
    *beats = be;
    *units = u;
}

void itm_barbeatunitstoticks_timesig(qlong num, qlong den, qlong bars, qlong beats, double units,
                                     double *ticks, qlong onebased) {
    double r = qor::itm_globals().resolution;
    double beat = r * 4.0 / double(den ? den : 1);
    double bar = double(num) * beat;
    double b = double(bars), be = double(beats);
    if (bars >= 0) {
        if (onebased) {
            // A bar or beat of 0 is not lowered, so when counting from 1 it means the same as 1.
            // In 4/4 at 480 ticks a beat, 2.3.0 becomes 1 bar and 2 beats, 2880 ticks.
            if (bars)
                b -= 1;
            if (beats)
                be -= 1;
        }
        *ticks = double(num) * b * beat + be * beat + units;
    } else {
        if (onebased) {
            b += 1;
            if (beats)
                be -= 1;
        }
        // For a negative bar the beats still count forward, so what remains of the bar is
        // subtracted. Counting from 1 in 4/4 at 480 ticks a beat, -1.3.0 leaves 2 beats and gives
        // -960. Beats past the bar's end subtract nothing.
        double rest = double(num) - be;
        *ticks = -(std::fabs(b) * bar) - (rest > 0 ? rest : 0) * beat + (units != 0 ? units : 0);
    }
}

// With location the result is a position counted from the transport's origin; without it, a length
// whose bars and beats start at 0. A null argument leaves the outputs untouched, so callers should
// set them beforehand.
void itm_tickstobarbeatunits(itm *t, double ticks, qlong *bars, qlong *beats, double *units,
                             qlong location) {
    if (!t || !bars || !beats || !units)
        return;
    if (location)
        qor::itm_tickstobarbeatunits_relative(t, ticks, bars, beats, units);
    else
        itm_tickstobarbeatunits_timesig(t->numerator, t->denominator, ticks, bars, beats, units, 0);
}

// The same choice in the other direction: a position goes through the origin, while a length
// counts from 0, so 1 bar and 0 beats is one full bar.
void itm_barbeatunitstoticks(itm *t, qlong bars, qlong beats, double units, double *ticks,
                             qlong location) {
    if (!t || !ticks)
        return;
    if (location)
        qor::itm_barbeatunitstoticks_relative(t, bars, beats, units, ticks);
    else
        itm_barbeatunitstoticks_timesig(t->numerator, t->denominator, bars, beats, units, ticks,
                                        0);
}

} // extern "C"
