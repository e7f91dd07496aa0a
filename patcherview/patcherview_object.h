/*
** patcherview/patcherview_object.h
** The patcher view's least form: a "patcherview" (nobox) that enters its
** patcher's view list and takes the box, line and patcher notifications.
** Drawing, selection and editing come with the view layer.
*/
#pragma once

#include "qor/types.h"

struct patcherview {
    object v_ob;
    object *v_patcher;
    qlong v_notices; /* notifications taken so far */
};

extern "C" {

void patcherview_initclass(void);
/* A view of the patcher, appended to its view list. */
object *patcherview_new(object *patcher);

} // extern "C"
