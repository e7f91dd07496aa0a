/*
** qor/keyevents.h
** Key presses and releases handed to the application: each is announced
** to the global event notifier ("key" or "keyup"), then output through
** the outlets every "key" or "keyup" object shares.
*/
#ifndef QOR_KEYEVENTS_H
#define QOR_KEYEVENTS_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Modifier bits of the platform's event, as callers pass them. */
enum {
    KEYEVENT_MOD_COMMAND = 1,
    KEYEVENT_MOD_SHIFT = 2,
    KEYEVENT_MOD_CONTROL = 4,
    KEYEVENT_MOD_OPTION = 8,
    KEYEVENT_MOD_CAPSLOCK = 256,
    KEYEVENT_MOD_SILENT = 512 /* announce the key, output nothing */
};

/* Flag of the _flags forms: announce the key and output nothing. */
enum { KEYEVENT_FLAG_ANNOUNCE_ONLY = 1 };

/* 1 when the key went out (or was only announced), 0 when no key
   listener was ever made. A character of 0 and a key code of -1 are not
   output. */
QOR_API qlong qor_unicodekeydown(qlong character, qlong keycode, qlong modifiers, qlong picode);
QOR_API qlong qor_unicodekeydown_flags(qlong character, qlong keycode, qlong modifiers,
                                       qlong picode, qlong flags);
QOR_API qlong qor_unicodekeyup(qlong character, qlong keycode, qlong modifiers, qlong picode);
QOR_API qlong qor_unicodekeyup_flags(qlong character, qlong keycode, qlong modifiers, qlong picode);

QOR_END_DECLS

#endif
