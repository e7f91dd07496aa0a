/*
** files/translation/translation.h
** Interface text in the user's language: labels, categories and other
** texts pass through here as English source texts, and come back in the
** language chosen for this run when one is active.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The symbol of the text translated into the interface language; the
   text itself while no translation is active. */
symbol *gensym_tr(const char *text);
/* The map's translation of the symbol, else the symbol; null for null. */
symbol *symbol_tr(symbol *s);
/* The translated text while a translation is active, else `text` itself.
   Never freed by the caller. */
const char *str_tr(const char *text);
/* sprintf with the translated format, used only when its conversions are
   those of the English format in number, order and type. */
int sprintf_tr(char *buffer, const char *format, ...);
/* The text, quoted when it has a space and is not quoted already; the
   quoted form lives in a shared buffer the next call overwrites. */
const char *mayquote(const char *text);

/* Labels of interface elements, per class, from "qorelements.json":
   {"qorelements": [{"class": c, "elements": [{"id": k, "label": t}]}]}.
   Lookups read the installation's file on first use; 0 with the label, or
   -1 with the key's own text. */
void localize_init();
qerr localize_interface_fromfile(const char *name, int16_t path);
qerr localize_interface_fromjsonfile(const char *name, int16_t path);
void localize_class_fromdictionary(struct _dictionary *d);
qerr localize_lookupstring(symbol *table, symbol *key, const char **text);

/* Languages: whether two names name the same one ("de", "Deutsch (de)"). */
bool translation_matchsym(symbol *a, symbol *b);
/* Chooses the language for the next run: 0, or -1 with "no such
   translation" posted. */
qerr translation_set(symbol *name);
/* The preference "translation" on the application object. */
void translation_initpreferences();
/* Puts the active language's help, content, docs, tours, extras and
   interface folders in place of the installation's on the search path;
   nothing for English. */
void translation_initpaths();
/* The folder holding an interface file of that name: the active
   language's "interfaces" folder when the file is anywhere beneath it,
   else the installation's (0, or the lookup's error). */
qerr translation_getinterfacepath(const char *name, int16_t *path);

} // extern "C"

namespace qor {

/* Whether the translated format asks for the same arguments as the
   English one, so that one argument list fits both. */
bool translation_formatsmatch(const char *english, const char *translated);

/* The user's language as the environment named it before start-up
   changed it; taken when the library is loaded. */
void translation_captureenvironment();

/* translation_init over that folder of language folders (0: none). */
void translation_start(int16_t folder);

/* Forgets every label table, so that the next lookup reads the file. */
void localize_reset();

/* Forgets every language and the map, as before translation_init. */
void translation_reset();

/* The extras folder of the active language, 0 when it has none. */
int16_t translation_extraspath();

} // namespace qor
