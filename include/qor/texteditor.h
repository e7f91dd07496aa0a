/*
** qor/texteditor.h
** The text and code editor as external objects reach it: the names of
** their built-in functions and methods, added to a language's lists so
** that every editor of that language colours them as functions. Main
** thread only.
*/
#ifndef QOR_TEXTEDITOR_H
#define QOR_TEXTEDITOR_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Adds the UTF-8 name to the language the syntax symbol names: ".js"
   (kind 0 a core function, any other an object function), ".expr"
   (kind 0 core, else a user function) or ".lua" (kept, colours
   nothing). Any other symbol, a null symbol or a null name change
   nothing; a name already added is not added again. */
QOR_API void syntax_addtoken(symbol *syntax, const char *name, long kind);

QOR_END_DECLS

#endif
