/*
** parameters/presets/vpreset.h
** The carrier of an old document's preset slots: made by the document's
** "vpreset" line, bound to "#X" for the "append" lines after it, taken
** over by the next preset box.
*/
#pragma once

#include "qor/types.h"

extern "C" {

void *vpreset_new(symbol *s, qlong argc, atom *argv);

} // extern "C"
