/*
** core/text/atom_format.h
** Shared by the conversions between atoms and C values: the scratch size
** of format strings and typed senders, and the narrowing of doubles.
*/
#pragma once

#include "qor/atom.h"

#include <cfloat>
#include <cmath>

namespace qor {

/* Atoms built on the stack by atom_setformat and the typed senders, and
   the most that one format letter fetching a value contributes. */
constexpr qlong kFormatScratchAtoms = 2048;

/* The most atoms atom_setparse allocates for one text. */
constexpr qlong kParseMaxAtoms = 1048576;

/* An atom_gettext flag of the system's own, beyond the public ones: the
   text of an object box, read back by the box's own parsing, where a "$"
   only needs its backslash when it would read as an argument ("$1",
   "$2x"), so "expr $i1" shows as it was typed. */
constexpr qlong kGettextBoxText = 0x100000;

/* A double as a float, infinite beyond the float range as the hardware
   would make it, without the conversion being undefined. */
inline float narrow_float(double v) {
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

} // namespace qor
