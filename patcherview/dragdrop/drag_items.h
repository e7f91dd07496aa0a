/*
** patcherview/dragdrop/drag_items.h
** Making the items of drags from outside: a dragged file with its kind, a
** dragged text, a dragged colour. The item classes are registered in
** "nobox" on first need.
*/
#pragma once

#include "qor/jdrag.h"
#include "qor/types.h"

namespace qor {

object *filedrag_new(symbol *key, symbol *name, symbol *kind);
object *urldrag_new(const char *text);
object *colordrag_new(symbol *key, symbol *label, double red, double green, double blue,
                      double alpha);
// The whole dragged text of a "urldrag", else null.
const char *urldrag_text(object *o);

} // namespace qor
