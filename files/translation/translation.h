/*
** files/translation/translation.h
** Interface text in the user's language: labels, categories and other
** texts pass through here as English source texts.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The symbol of the text translated into the interface language; the
   text itself while no translation is active. */
symbol *gensym_tr(const char *text);

} // extern "C"
