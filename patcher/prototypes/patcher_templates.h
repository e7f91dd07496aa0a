/*
** patcher/prototypes/patcher_templates.h
** Templates: saved patchers whose window and document attributes new
** patchers take, listed from every "templates" folder, applied by name,
** and saved from a patcher into the user's own folder.
*/
#pragma once

#include "qor/types.h"

#include <string>

struct _dictionary;

extern "C" {

/* Fills the templates menu of the command from every "templates" folder
   (the application object's "listtemplates"). */
void templates_enumerate(object *menu, object *command);
/* The choices of the default-template preference: the translated
   "<none>" first, then the names sorted; *count is 0 (and *names null)
   when there is no template. The caller frees the array. */
void templates_getfilenames(qlong *count, symbol ***names);
/* The default template's name for the class namespace; empty when none. */
symbol *templates_getdefaultname(symbol *classnamespace);
/* Stores it; the translated "<none>" stores the empty name. */
void templates_setdefaultname(symbol *name, symbol *classnamespace);
/* 0 with the file name (PATH_FILENAME_MAX bytes) and folder of the first
   template folder holding the name with ".qorpat" (added unless present);
   -1 when none does, or (posted) when the name reaches out of a folder. */
qerr templates_find(const char *name, char *filename, int16_t *folder);
/* Applies the attributes of the named template; nothing when it cannot be
   found or read. */
void templates_applyattributes(object *patcher, symbol *name);
/* Applies the attributes of a document dictionary's "patcher". */
void templates_applyattributesfrompatcherdictionary(object *patcher, struct _dictionary *d);
/* The user's "Templates" folder, made when missing; 0 when it cannot be. */
int16_t templates_getlibrarypath(void);
/* Saves the patcher's document as a template in the user's folder; with
   asdefault, it becomes the default template of its class namespace. */
void templates_savepatcher(object *patcher, symbol *name, qlong asdefault);
/* No default-template patcher is made: always null, so callers make a
   plain patcher. */
object *templates_loaddefault(symbol *classnamespace);
object *templates_load(symbol *name, symbol *classnamespace);

} // extern "C"

namespace qor {
/* True for a name that stays inside its folder: no folder separator, no
   "..". Posts the refusal otherwise, as the owner's when given. */
bool template_name_ok(const char *name, object *owner = nullptr);
/* The template's file name: the name, with ".qorpat" unless it holds it. */
std::string template_filename(const char *name);
/* Forgets the folder list and the default names. */
void templates_forget();
} // namespace qor
