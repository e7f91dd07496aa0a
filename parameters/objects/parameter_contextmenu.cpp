/*
** parameters/objects/parameter_contextmenu.cpp
** What a parameter offers a box's locked context menu: the items and
** actions come from the parameter's host device, and only for a
** parameter the host automates. The menu's colours are the host's
** (parameters/colors/).
*/
#include "parameters/objects/parameter_contextmenu.h"
#include "parameters/objects/object_parameter.h"
#include "qor/parameter.h"
#include "parameters/record/param_object.h"

#include "qor/message.h"

using namespace qor;

extern "C" {

void object_parameter_getcontextmenuitems(object *o, qlong *count, char **items,
                                          char **shortcuts, char *checked) {
    if (!count)
        return;
    *count = 0;
    param_object *record = param_object_from_owner(o);
    object *device = record ? param_object_get_device(record) : nullptr;
    if (!device || !object_parameter_is_automated(o))
        return;
    object_method(device, object_param_syms().contextmenu_items, record->index, count, items,
                  shortcuts, checked);
}

void object_parameter_contextaction(object *o, qlong index) {
    param_object *record = param_object_from_owner(o);
    object *device = record ? param_object_get_device(record) : nullptr;
    if (device)
        object_method(device, object_param_syms().contextmenu_action, record->index, index);
}

} // extern "C"
