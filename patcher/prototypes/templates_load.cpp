/*
** patcher/prototypes/templates_load.cpp
** Loading a template as a patcher of its own: not done. Templates reach a
** patcher only through their attributes, so callers make a plain patcher.
*/
#include "patcher/prototypes/patcher_templates.h"

extern "C" {

object *templates_loaddefault(symbol *) { return nullptr; }

object *templates_load(symbol *, symbol *) { return nullptr; }

} // extern "C"
