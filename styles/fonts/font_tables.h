/*
** styles/fonts/font_tables.h
** The font tables' entries that the application object's messages and
** start-up reach: substitutions, the legacy font table and its dump.
*/
#pragma once

#include "qor/fonttables.h"

struct qorclass;

extern "C" {

/* "fontmap" and "genericfontmap": a name already mapped only takes the
   new substitute (its generic flag stays); otherwise a mapping is
   appended, generic 0 or 1. */
void fontmap_add(object *x, symbol *name, symbol *substitute);
void fontmap_addgeneric(object *x, symbol *name, symbol *substitute);
/* "savefontmap" and "genericsavefontmap": always append to the save list,
   which nothing reads. */
void fontmap_addsave(object *x, symbol *name, symbol *substitute);
void fontmap_addsavegeneric(object *x, symbol *name, symbol *substitute);

/* "fontinfo": stores the entry under its number and its lower-cased name,
   building the table first when needed. A name that does not fit the
   1,024-byte name buffer with its terminator is refused with an error on
   `x`. */
void fontinfo_add(object *x, qlong number, symbol *name);
/* "fontinfomakecode": writes the table as C source rows to the named
   file (a bare name lands in the default folder), whole or not at all. */
void fontinfo_makecode(object *x, symbol *filename);
/* The older way of making the table from the installed fonts: nothing to
   do, the built-in rows stand for them. */
void fontinfo_makefile(object *x, symbol *filename);

} // extern "C"

namespace qor {

/* One row of the legacy font table. */
struct FontInfoRow {
    int16_t number;
    const char *name;
};

/* The built-in rows, in number order, and their count. */
extern const FontInfoRow fontinfo_builtin[];
extern const size_t fontinfo_builtin_count;

/* Every entry of the table by number, ascending; false before it was
   built. */
bool fontinfo_each(void (*fn)(int16_t number, symbol *name, void *arg), void *arg);

/* The height of the named font at that size over its character height;
   0 when no font can be made. */
double font_heightratio(symbol *fontname, double size);

/* The application object's font messages. */
void fontinfo_addappmessages(qorclass *c);

/* Back to the state before start-up, for tests: both lists empty; the
   table never built. */
void fontmap_reset();
void fontinfo_reset();

/* How many entries the save list holds; nothing else reads it. */
size_t fontmap_savecount();

} // namespace qor
