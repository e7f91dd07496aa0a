/*
** boxes/base/box_leastforms.cpp
** Least forms of what construction and the attributes call before the
** code that owns it exists: the text field shows no box text until the
** text field is built, and a box describes itself as nothing until the box
** messages are. They are weak, so the full definitions replace them
** wherever both link.
*/
#include "boxes/base/box_record.h"

#include "qor/symbol.h"

extern "C" {

__attribute__((weak)) void jbox_updatetextfield(jbox *) {}

__attribute__((weak)) symbol *jbox_getdescription(jbox *) { return gensym(""); }

} // extern "C"
