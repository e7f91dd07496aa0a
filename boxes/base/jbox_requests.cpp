/*
** boxes/base/jbox_requests.cpp
** A box's other requests to its patcher's views: show or hide its
** caption, take the keyboard focus.
*/
#include "boxes/base/box_record.h"

#include "patcher/notify/patcher_notify.h"

#include "qor/atom.h"
#include "qor/message.h"
#include "qor/symbol.h"

extern "C" {

void jbox_show_caption(jbox *b) {
    if (b && b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("showcaption"));
}

void jbox_hide_caption(jbox *b) {
    if (b && b->b_patcher)
        jpatcher_boxnotify(b->b_patcher, &b->b_ob, gensym("hidecaption"));
}

void jbox_grabfocus(jbox *b) {
    if (!b || !b->b_patcher)
        return;
    atom a;
    atom_setobj(&a, &b->b_ob);
    typedmess(b->b_patcher, gensym("grabfocus"), 1, &a);
}

} // extern "C"
