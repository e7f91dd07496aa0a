/*
** parameters/objects/param_wrapping.h
** Wrapped messages and owner ranges inside the parameter layer: where a
** wrapped message finds its functions, and the symbols both compare with.
*/
#pragma once

#include "qor/parameter.h"

#include "qor/types.h"

/* The items an Enum parameter holds at most: what "parameter_enum" takes. */
constexpr qlong kParamEnumMaxItems = 256;

struct ParamWrapSymbols {
    symbol *methods, *anything, *bang, *int_, *float_, *list, *real_method, *pre_method,
        *post_method, *parameter_enable, *valueof, *hasminmax, *minmax, *minmax_setting,
        *prototype, *override_minimum, *override_maximum, *override_size, *override_watch,
        *getter, *setter, *enumgetter, *enumsetter, *readonly, *invisible, *parameter_type,
        *parameter_mmin, *parameter_mmax, *parameter_range, *parameter_enum, *_parameter,
        *off, *on, *object, *atom, *char_, *long_;
};

/* Made on first use; never changes afterwards. */
const ParamWrapSymbols &param_wrap_syms();

extern "C" {

/* The functions of the object's wrapped message (falling back to
   "anything"); pre and post only when enabled. All null when the class
   wraps neither. */
void parameter_get_methods(object *x, symbol *name, qlong enabled, method *real, method *pre,
                           method *post);

} // extern "C"
