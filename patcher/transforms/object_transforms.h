/*
** patcher/transforms/object_transforms.h
** The standard transforms: "Changed Attributes to Arguments" of object
** boxes with its helpers, and the patcher's own "Patcher to Bpatcher".
*/
#pragma once

#include "qor/transform.h"

struct qorclass;

/* Name classes of a box text: video objects keep some attributes out. */
enum {
    OBJECT_NAMECLASS_PLAIN = 0,
    OBJECT_NAMECLASS_VIDEO = 1, /* "wug." */
    OBJECT_NAMECLASS_GL = 2,    /* "wug.gl." */
};

extern "C" {

/* Adds "transform_changedattrs" to the object box class. */
void jnewobj_addstandardtransforms(struct qorclass *c);
/* {"qorclass": "newobj", "text": the box text with every attribute the
   user changed, gave or froze written as " @name values"}; null for a
   box without object or text. */
void object_transform_changedattrs(void *box, symbol *message, dictionary **result);
/* 1 while the box can take it: its object has attributes. */
qlong object_transform_changedattrs_enable(void *box);
qlong get_object_name_class(const char *text);
bool object_attr_isblacklisted(void *x, symbol *name, qlong nameclass);
/* "rotatexyz" in place of "rotate" and "quat". */
void ob3d_consolodate_rotation_attributes(void *x, dictionary *d);

/* The patcher's transform to a bpatcher box. */
void jpatcher_transform_tobpatcher(object *p, symbol *message, dictionary **result);
/* Registers "transform_tobpatcher" on the patcher class. */
void jpatcher_transforms_initclass(struct qorclass *c);

} // extern "C"
