/*
** core/classes/class_parameter_colors.cpp
** Letting a colour attribute follow one of a host's default colours: the
** parameter layer answers it when present; without it nothing follows.
*/
#include "core/classes/classes_hooks.h"
#include "qor/class.h"

extern "C" {

void class_parameter_register_default_color_flags(qorclass *c, symbol *attrname,
                                                  symbol *colorname, qlong flags) {
    if (!c || !attrname || !colorname)
        return;
    if (auto follow = qor::classes_hooks().parameter_register_default_color_flags)
        follow(c, attrname, colorname, flags);
}

void class_parameter_register_default_color(qorclass *c, symbol *attrname, symbol *colorname) {
    class_parameter_register_default_color_flags(c, attrname, colorname, 0);
}

} // extern "C"
