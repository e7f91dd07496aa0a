/*
** qor/translation.h
** Interface text in the user's language: an English source text goes in
** and comes back translated while a language other than English is active
** for this run, or unchanged.
*/
#ifndef QOR_TRANSLATION_H
#define QOR_TRANSLATION_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The symbol of the text translated into the interface language; the
   text's own symbol while no translation is active. */
QOR_API symbol *gensym_tr(const char *text);
/* The translation of the symbol, else the symbol itself; null for null. */
QOR_API symbol *symbol_tr(symbol *s);
/* The translated text while a translation is active, else `text` itself.
   The caller never frees it. */
QOR_API const char *str_tr(const char *text);
/* sprintf into the caller's buffer with the translated format, used only
   when its conversions are those of the English format in number, order
   and type; the number of bytes written. */
QOR_API int sprintf_tr(char *buffer, const char *format, ...);
/* The text itself when it is quoted already or has no space; otherwise
   the text in double quotes, in a shared buffer of 32,767 bytes that the
   next call overwrites (one thread at a time). */
QOR_API const char *mayquote(const char *text);
/* The folder holding an interface file of that name: the active
   language's "interfaces" folder when the file is anywhere beneath it,
   else the installation's "interfaces" folder. 0, or the lookup's error. */
QOR_API qerr translation_getinterfacepath(const char *name, int16_t *path);

QOR_END_DECLS

#endif
