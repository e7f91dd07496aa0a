/*
** files/translation/translation.h
** Interface text in the user's language: labels, categories and other
** texts pass through here as English source texts, and come back in the
** language chosen for this run when one is active. The lookups external
** objects use are in qor/translation.h.
*/
#pragma once

#include "qor/translation.h"
#include "qor/types.h"

extern "C" {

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
/* Its getter: the current language name. */
qerr preferences_attr_gettranslation(void *x, object *attr, qlong *argc, atom **argv);
/* Its setter: ignored until the preferences are loaded or without a
   value; otherwise the language chosen for the next run
   (translation_set), the restart alert shown, the warning posted, and
   on "OK" the application relaunched (from the main thread). */
qerr preferences_attr_settranslation(void *x, object *attr, qlong argc, atom *argv);
/* The preference client: code 1 (the preferences are loaded) lets the
   setter work. */
void translation_prefsloaded(qlong code, int16_t path);
/* Puts the active language's help, content, docs, tours, extras and
   interface folders in place of the installation's on the search path;
   nothing for English. */
void translation_initpaths();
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
