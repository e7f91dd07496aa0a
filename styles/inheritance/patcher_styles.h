/*
** styles/inheritance/patcher_styles.h
** The patcher's part in styles: the style attributes of the patcher class,
** a new patcher's style state, and the object-defaults instance.
*/
#pragma once

#include "qor/class.h"

extern "C" {

/* Registers the patcher's style colours and "textjustification", and marks
   its font attributes as style attributes. "locked_bgcolor" and
   "editing_bgcolor" get their setters from the patcher afterwards. */
void jpatcher_class_style_init(qorclass *c);
/* A new patcher's style colours. */
void jpatcher_initstyle(object *patcher);
/* A style attribute of the patcher changed: boxes with a "fontchanged" of
   their own hear of a font attribute, then every box is redrawn. */
void jpatcher_style_attrchanged(object *patcher, symbol *attribute);
/* Writes the colours the patcher holds itself under their document keys
   ("bgcolor" as "default_bgcolor", "locked_bgcolor" as "bgcolor"), four
   floats each. */
void jpatcher_stylecolors_appendtodictionary(object *patcher, struct _dictionary *d);
/* Sets each colour through its setter from the document key, else from
   the patcher class's prototype; "default_bgcolor" sets "bgcolor". */
void jpatcher_stylecolors_fromdictionary(object *patcher, struct _dictionary *d);

} // extern "C"
