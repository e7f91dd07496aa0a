/*
** styles/colorpanel/colorswatches.h
** The user's colour swatches: one table of 56 colours for the whole
** process, read from the preference folder the first time a picker shows
** them and written back at quit only when the user changed one.
**
** A swatch file is JSON text (file type "JSON"):
**   {"swatches": [{"color": [red, green, blue, alpha]}, ...]}
** with each component 0..1, one entry per swatch in table order.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/types.h"

extern "C" {

/* Reads "swatches.qorswatches" from the preference folder, else
   "swatches.qorpref"; the defaults stay when neither reads. */
void swatches_init(void);
/* A swatch file into the table: 0, or -1 (table unchanged) when the file is
   no JSON dictionary or its "swatches" is missing, no array or empty. At
   most 56 entries are taken; an entry without four numbers in "color"
   leaves its slot as it was. */
qerr swatches_read(const char *name, int16_t path);
/* The whole table as a swatch file of 56 entries; 0 (a failed write is
   posted by the dictionary writer). */
qerr swatches_write(const char *name, int16_t path);
/* At quit: "swatches.qorswatches" in the preference folder, only when a
   swatch changed during the run. */
void swatches_shutdown(void);

} // extern "C"

namespace qor {

constexpr int kSwatchCount = 56;

// The table's entry; an index outside 0..55 answers opaque black.
jrgba swatches_get(int index);
// Stores a colour (each component clamped to 0..1) and marks the table
// changed; an index outside 0..55 does nothing.
void swatches_set(int index, const jrgba &color);
// A swatch file's dictionary into the table, as swatches_read.
qerr swatches_fromdictionary(dictionary *d);
// The first call of a run reads the preference folder (swatches_init).
void swatches_ensure_loaded();
bool swatches_changed();
void swatches_mark_changed();
// Back to the start of a run: the default table, neither read nor changed.
void swatches_reset();

} // namespace qor
