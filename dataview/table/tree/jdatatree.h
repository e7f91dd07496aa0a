/*
** dataview/table/tree/jdatatree.h
** The tree model shown by boxes with hierarchical items: a tree object
** ("jdatatree") owned by a box and item objects ("jdatatreeitem"), each
** backed by a toolkit tree item. Everything the tree shows and every user
** action goes through the tree's table of plain function callbacks.
**
** Types follow the data view: longs are qlong, flags are bytes (char),
** colours jrgba records, the style and alignment 32-bit ints holding the
** toolkit's font style flags (1 bold, 2 italic, 4 underlined) and
** justification flags (1 left, 2 right, 4 horizontally centred).
*/
#pragma once

#include "qor/geometry.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/types.h"

#include <cstdint>

class DataTreeComponent;
class DataTreeItemComponent;

typedef int32_t DATATREEITEM_STYLE;
typedef int32_t DATATREEITEM_ALIGN;

typedef struct _jdatatreeitem {
    object ob;
    symbol *name;                     // the text shown when no text callback gives one
    void *data;                       // owned by the tree's owner
    DataTreeItemComponent *component; // owned by the toolkit tree it is put into
} t_jdatatreeitem;

struct _jdatatree;
typedef void (*jdatatree_openclose_fn)(struct _jdatatree *, t_jdatatreeitem *, char open);
typedef void (*jdatatree_click_fn)(struct _jdatatree *, t_jdatatreeitem *, qlong x, qlong y);
typedef void (*jdatatree_select_fn)(struct _jdatatree *, t_jdatatreeitem *, char selected);
// A text handed out is freed by the painter with sysmem_freeptr.
typedef void (*jdatatree_gettext_fn)(struct _jdatatree *, t_jdatatreeitem *, char **text, qlong *length);
typedef void (*jdatatree_gettextstyle_fn)(struct _jdatatree *, t_jdatatreeitem *, DATATREEITEM_STYLE *style,
                                          DATATREEITEM_ALIGN *align);
typedef void (*jdatatree_gettextcolor_fn)(struct _jdatatree *, t_jdatatreeitem *, jrgba *color);
typedef void (*jdatatree_reserved_fn)(struct _jdatatree *, t_jdatatreeitem *);
typedef void (*jdatatree_subitems_fn)(struct _jdatatree *, t_jdatatreeitem *, char *has);

typedef struct _jdatatree {
    object ob;
    object *owner;                // the box that owns the tree and contains its view
    t_jdatatreeitem *root;        // or null
    DataTreeComponent *component; // of the current patcher view, or null
    jdatatree_openclose_fn openclose;
    jdatatree_click_fn click;
    jdatatree_click_fn dblclick;
    jdatatree_select_fn select;
    jdatatree_gettext_fn gettext;
    jdatatree_gettextstyle_fn gettextstyle;
    jdatatree_gettextcolor_fn gettextcolor;
    jdatatree_reserved_fn reserved; // while set, items paint nothing
    jdatatree_subitems_fn subitems;
} t_jdatatree;

extern "C" {
// Registers "jdatatree", "jdatatreeitem" (in "nobox") and the tree test box.
void jdatatree_initclass(void);
t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data);
void jdatatreeitem_free(t_jdatatreeitem *item);
void jdatatreeitem_free_cb(t_jdatatreeitem *item);
t_jdatatree *jdatatree_new(void);
void jdatatree_free(t_jdatatree *tree);
void jdatatree_notify(t_jdatatree *tree, symbol *name, symbol *msg, void *sender, void *data);
void jdatatree_patchervis(t_jdatatree *tree, object *view);
void jdatatree_setrootitem(t_jdatatree *tree, t_jdatatreeitem *item);
// The tree test box's classes and its populating step.
void jdatatreetest_initclass(void);
t_jdatatreeitem *jdatatreetest_populate(object *box);
}
