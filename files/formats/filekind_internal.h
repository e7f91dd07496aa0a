/*
** files/formats/filekind_internal.h
** The file-kind record and the services of kinds the rest of this folder
** calls: registering suffix and type pairs, child kinds, look-ups, icons.
*/
#pragma once

#include "qor/filekind.h"
#include "qor/types.h"

#include <utility>
#include <vector>

extern "C" {

/* One kind, an object of the "nobox" class "filekind". */
typedef struct _filekind {
    object ob;
    symbol *name;
    struct _filekind *parent;
    char showextension;
    symbol *definedfoldername;
    std::vector<struct _filekind *> *children;
    std::vector<std::pair<symbol *, symbol *>> *pairs; // suffix, type
    symbol *iconfile;
    t_jsurface *icon;
} t_filekind;

void filekind_initclass();
/* Frees the registries and the kinds (a quit task). */
void filekind_shutdown();
t_filekind *filekind_new(symbol *name);
/* The kind by name; null when none (made on demand by filekind_add). */
t_filekind *filekind_find(symbol *name);
void filekind_add(symbol *kind, symbol *suffix, symbol *type);
qerr filekind_suffixlookup(symbol *suffix, symbol *type, t_filekind **kind);
void filekind_suffixstore(symbol *suffix, symbol *type, t_filekind *kind, qlong store);
void filekind_addchild(t_filekind *parent, t_filekind *kind);
void filekind_define(object *x, symbol *s, qlong argc, atom *argv);
void filekind_dump(object *x);
qerr filekind_getobj(const char *name, int16_t path, t_filekind **kind);
void filekind_gettypeandsuffix(const char *name, int16_t path, symbol **type, symbol **suffix);
qerr filekind_getname_fromfilename(const char *name, uint32_t type, symbol **kind);
void filekind_getnames(qlong *count, symbol ***names);
void filekind_iconfileforname(symbol *kind, symbol *iconfile);
void filekind_loadiconfile(t_filekind *kind);
/* One step of filekind_getfiletypes: the pair's type symbol as a file type
   at types[*count], which then grows by one. */
void filekind_addtotypes(symbol *type, uint32_t *types, qlong *count);
/* The kinds' type map in the order keys were stored, for the dump. */
const std::vector<std::pair<symbol *, t_filekind *>> *filekind_typemap();

} // extern "C"

namespace qor {
/* Every kind's name, in no order. */
void filekind_collectnames(std::vector<symbol *> &names);
/* Looks for the icons folder again at the next icon request. */
void filekind_forgeticonsfolder();
} // namespace qor
