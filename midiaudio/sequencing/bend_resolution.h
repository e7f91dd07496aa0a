/*
** midiaudio/sequencing/bend_resolution.h
** The attribute "hires" that "midiparse" and "midiformat" share: how pitch
** bend is expressed (0 the seven high bits, 1 a float from -1 to 1, 2 the
** 14-bit value less 8192), and the bend assistance text for each choice.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

#include <cstddef>

namespace qor::midi {

enum BendResolution { kBendCoarse = 0, kBendFloat = 1, kBendFixed = 2 };

/* Adds "hires" stored at `offset` as `type` ("long" or "char"), with its
   label, category, enum labels, default and version. */
void bend_resolution_addattr(qorclass *c, const char *type, size_t offset);

/* The assistance text of the bend inlet or outlet for a "hires" value;
   `lead` is the blank inlets put before it (empty for the outlet). */
const char *bend_resolution_assist(qlong hires, bool lead);

} // namespace qor::midi
