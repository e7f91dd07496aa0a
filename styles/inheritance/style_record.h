/*
** styles/inheritance/style_record.h
** The style record and the inherit record, shared by the files of this
** folder: a style's values, its parent and owner, and the per-attribute
** flags (bit 0: the object holds its own value) every styled object keeps.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/styles.h"

#include <atomic>

struct _style {
    object header;
    qlong multi;
    symbol *name;
    symbol *parent;
    symbol *classname;
    object *owner;
    dictionary *values;
    void *obex;
    std::atomic<bool> loop_reported; // a parent loop is posted once
};

namespace qor {

constexpr qlong kInheritLocal = 1;
constexpr int kStyleSearchLimit = 64;

/* The class "style"; null before style_initclass. */
qorclass *style_class();
bool is_style(object *x);
/* The symbols used all over the folder, made once. */
struct StyleSymbols {
    symbol *style, *parentstyle, *inheritab, *dflt, *global, *nobox, *empty, *jpatcher;
    symbol *style_getparent, *style_attrlookup, *stylemap, *stylenames, *get, *set;
    symbol *get_default, *set_default, *fill, *attr_modified, *patcher_key, *styletab;
    symbol *multi, *name, *classname, *color;
};
const StyleSymbols &style_syms();

/* Flags of an object's attribute; without an inherit record they come
   from "defaultattr" when the attribute carries it. */
qlong inheritab_getflags(object *x, symbol *attrname);
void inheritab_setflag(object *x, symbol *attrname, qlong bits, qlong notify);
void inheritab_clearflag(object *x, symbol *attrname, qlong bits, qlong notify);
void inheritab_initclass();
/* The global style's values live in the defaults dictionary, one entry
   per attribute; the atoms are the dictionary's own (no copy). */
bool global_style_value(symbol *attrname, qlong *argc, atom **argv);
void style_tables_init();
/* True when a key for the name fits; else posts an error naming where
   the name came from, attributed to the owner when there is one. */
bool style_name_ok(symbol *name, const char *where, object *owner = nullptr);

} // namespace qor
