/*
** boxes/base/jbox_description.cpp
** What a box says it is in the inspector and the "description" attribute.
** Until the box messages describe a box from its class and text, a box
** describes itself as nothing.
*/
#include "boxes/base/box_record.h"

#include "qor/symbol.h"

extern "C" symbol *jbox_getdescription(jbox *) { return gensym(""); }
