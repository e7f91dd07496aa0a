/*
** objects/web/jglbox.h
** "jglbox": the host an object of a loaded module makes to show a native
** view it draws itself inside its box, one component a patcher view. The
** owner forwards its patcher-view messages here and asks "nativewindow"
** for the X11 window to draw into.
*/
#pragma once

#include "qor/object.h"

class GLBoxComponent;

struct JglBox {
    object ob;
    void *obex;
    object *owner;
    GLBoxComponent *component; // the view owns it; null before "newpatcherview"
};

void jglbox_initclass();
