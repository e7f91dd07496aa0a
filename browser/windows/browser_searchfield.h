/*
** browser/windows/browser_searchfield.h
** The file browser's search field "browsersearchfield" ("box"): one line
** of text that tells its clients "searchtext" (the text as a symbol) on
** every change a person makes; "set" shows a text without telling.
*/
#pragma once

#include "qor/types.h"

extern "C" {

void browsersearchfield_initclass(void);

/* The text it shows. */
symbol *browsersearchfield_text(object *box);

} // extern "C"
