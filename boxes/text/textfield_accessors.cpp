/*
** boxes/text/textfield_accessors.cpp
** The text-field accessors of the C interface: each reads or sets one
** attribute of the text field of a box, so a set runs the attribute's own
** setter.
*/
#include "qor/textfield.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

// Turns C calls on a field into attribute reads and writes by name: an accessor makes its symbol
// through sym and passes it with the field to the matching object_attr call. The one-character
// attributes share get_char and set_char, and a macro writes a getter and a setter for each of
// their names. The text margins travel differently, as an array of four atoms. No state is kept
// between calls.
symbol *sym(const char *name) { return gensym(name); }

char get_char(object *field, const char *name) { return object_attr_getchar(field, sym(name)); }

qerr set_char(object *field, const char *name, char value) {
    return object_attr_setchar(field, sym(name), value);
}

} // namespace

extern "C" {

object *textfield_get_owner(object *field) {
    return static_cast<object *>(object_attr_getobj(field, sym("owner")));
}

qerr textfield_get_textcolor(object *field, jrgba *color) {
    return object_attr_getcolor(field, sym("textcolor"), color);
}
qerr textfield_set_textcolor(object *field, const jrgba *color) {
    return object_attr_setcolor(field, sym("textcolor"), color);
}
qerr textfield_get_bgcolor(object *field, jrgba *color) {
    return object_attr_getcolor(field, sym("bgcolor"), color);
}
qerr textfield_set_bgcolor(object *field, const jrgba *color) {
    return object_attr_setcolor(field, sym("bgcolor"), color);
}

// All four or nothing: a field with another count leaves the caller's
// values as they were.
qerr textfield_get_textmargins(object *field, double *left, double *top, double *right,
                               double *bottom) {
    qlong count = 0;
    atom *values = nullptr;
    if (!field || object_attr_getvalueof(field, sym("textmargins"), &count, &values) != QERR_NONE)
        return QERR_GENERIC;
    qerr result = QERR_GENERIC;
    if (count == 4 && values) {
        double *out[4] = {left, top, right, bottom};
        // A null output pointer is skipped, so a caller who wants only the left margin can pass
        // null for the other three.
        for (int i = 0; i < 4; i++)
            if (out[i])
                *out[i] = atom_getfloat(values + i);
        result = QERR_NONE;
    }
    // The values came in a block that now belongs to this method, so it is freed whether or not
    // the count was four.
    sysmem_freeptr(values);
    return result;
}

qerr textfield_set_textmargins(object *field, double left, double top, double right,
                               double bottom) {
    if (!field)
        return QERR_GENERIC;
    // The order is the one the getter reads back: left, top, right, bottom.
    atom values[4];
    atom_setfloat(values, left);
    atom_setfloat(values + 1, top);
    atom_setfloat(values + 2, right);
    atom_setfloat(values + 3, bottom);
    return object_attr_setvalueof(field, sym("textmargins"), 4, values);
}

// The name is pasted into both function names and also becomes the attribute's string, so an entry
// must be spelled exactly as its attribute is. TEXTFIELD_FLAG(readonly) gives
// textfield_get_readonly and textfield_set_readonly, both working on "readonly".
#define TEXTFIELD_FLAG(name)                                                                       \
    char textfield_get_##name(object *field) { return get_char(field, #name); }                   \
    qerr textfield_set_##name(object *field, char flag) { return set_char(field, #name, flag); }

TEXTFIELD_FLAG(editonclick)
TEXTFIELD_FLAG(selectallonedit)
TEXTFIELD_FLAG(noactivate)
TEXTFIELD_FLAG(readonly)
TEXTFIELD_FLAG(wordwrap)
TEXTFIELD_FLAG(useellipsis)
TEXTFIELD_FLAG(autoscroll)
TEXTFIELD_FLAG(wantsreturn)
TEXTFIELD_FLAG(wantstab)
TEXTFIELD_FLAG(underline)
TEXTFIELD_FLAG(justification)
TEXTFIELD_FLAG(autofixwidth)

#undef TEXTFIELD_FLAG

symbol *textfield_get_emptytext(object *field) {
    return object_attr_getsym(field, sym("emptytext"));
}
qerr textfield_set_emptytext(object *field, symbol *text) {
    return object_attr_setsym(field, sym("emptytext"), text);
}

} // extern "C"
