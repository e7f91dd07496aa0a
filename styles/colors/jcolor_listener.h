/*
** styles/colors/jcolor_listener.h
** Colour attributes that follow named interface colours: one listener per
** owner object, kept in the owner's extension under the null key, holding
** which attributes follow which colour ids. Main thread only.
*/
#pragma once

#include "qor/colors.h"
#include "qor/hashtab.h"

#include <stdint.h>

extern "C" {

struct t_jcolorlistener {
    object ob;
    object *owner;
    hashtab *links; /* colour id -> hashtab whose keys are attribute names */
    uint64_t ids;   /* one bit per linked id's pointer hash: most changes
                       name a colour the owner does not follow */
};

/* A listener for the owner, attached to the colour notifier. */
t_jcolorlistener *jcolorlistener_new(object *owner);
/* Adds the attribute to the colour's set; a pair linked again stays one. */
void jcolorlistener_link(t_jcolorlistener *x, symbol *id, symbol *attrname);
/* The "notify" method: a null message with a colour id as data sets the
   owner's attributes linked to that id to its on colour. */
void jcolorlistener_notify(t_jcolorlistener *x, symbol *s, symbol *msg, void *sender, void *data);
/* Detaches from the notifier and frees the links. */
void jcolorlistener_free(t_jcolorlistener *x);

} // extern "C"
