/*
** windows/menus/jmenu_platform.h
** Reading the interface definition's keys through their platform
** variants: a value under the key itself or, when absent, under the key
** with "_mac"; a list under the first present of "<key>_runtime",
** "<key>_runtime_mac", "<key>" and "<key>_mac".
*/
#pragma once

#include "qor/atomarray.h"
#include "qor/dictionary.h"

#include <vector>

namespace qor {

/* The symbol (a string object read as its text); the empty symbol when
   absent. Translated through the interface translation when asked. */
symbol *jmenu_platform_getsym(dictionary *d, const char *key, bool translated = false);
/* A number read as a long; `def` when absent or not a number. */
qlong jmenu_platform_getlong(dictionary *d, const char *key, qlong def = 0);
/* A number; `def` when absent or not a number. */
double jmenu_platform_getfloat(dictionary *d, const char *key, double def);
/* The list, or null when the first present key holds no list. */
atomarray *jmenu_platform_getatomarray(dictionary *d, const char *key);
/* The names of a platform list, string objects read as their text;
   atoms that name nothing are left out. */
std::vector<symbol *> jmenu_platform_getnames(dictionary *d, const char *key);
/* The symbol of an atom, a string object read as its text; else null. */
symbol *jmenu_symbol_of(const atom &a);
/* The dictionary an atom holds, or null. */
dictionary *jmenu_dictionary_of(const atom &a);

} // namespace qor
