/*
** files/translation/translation.cpp
** The translation of interface text in its least form: no translation
** table is loaded yet, so every text stays the English source text.
*/
#include "files/translation/translation.h"

#include "qor/symbol.h"

extern "C" {

symbol *gensym_tr(const char *text) { return gensym(text ? text : ""); }

} // extern "C"
