// Texts typed into a parameter: arbitrary bytes read as a display text, an
// edit text, a note name and a number with its unit, for every unit style
// and every type, and what reads back shown again. Nothing may read past
// the text, write past a buffer, or hand on a value outside the range.
#include "support/boot.h"

#include "parameters/record/param_object.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

param_object *g_record = nullptr;

void check_text(const char *text) {
    if (std::char_traits<char>::length(text) >= kParamTextSize)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    static dictionary *owner = dictionary_new();
    g_record = param_object_new(reinterpret_cast<object *>(owner));
    atom items[3];
    atom_setsym(items, gensym("off"));
    atom_setsym(items + 1, gensym("on"));
    atom_setsym(items + 2, gensym("C3"));
    object_attr_setvalueof(g_record, gensym("parameter_enum"), 3, items);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!g_record)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *t = text.c_str();
    param_object *x = g_record;
    double value = 0;
    char unit[4] = "";
    param_object_get_value_and_unit(t, &value, unit);
    if (unit[3] != '\0')
        std::abort();
    param_object_parameter_note2num(t);
    for (int32_t type = 0; type <= 4; type++) {
        x->type = type;
        x->mmin = -50;
        x->mmax = 300;
        for (int32_t style = 0; style <= 10; style++) {
            x->unitstyle = style;
            double real = 0, linear = 0;
            param_object_parameter_stringtovalue(x, &real, t);
            if (param_object_parameter_editstringtovalue(x, &linear, t) == QERR_NONE &&
                param_type_is_numeric(type) &&
                (std::isnan(linear) || linear < param_object_parameter_do_mmin_get(x) ||
                 linear > param_object_parameter_do_mmax_get(x)))
                std::abort();
            const double stepped = param_object_clip_and_step(x, real);
            if (param_type_is_numeric(type) && std::isnan(stepped))
                std::abort();
            char shown[kParamTextSize];
            shown[0] = '\0';
            param_object_parameter_valuetostring(x, shown, sizeof shown, real);
            check_text(shown);
            param_object_parameter_valuetoeditstring(x, shown, sizeof shown, real);
            check_text(shown);
        }
    }
    x->type = PARAM_TYPE_FLOAT;
    return 0;
}
