/*
** parameters/hub/param_hub_queries.cpp
** What a host, a window or mapping asks the hub of a parameter: by index
** into the current table, by long name among the indexed records, and
** through the query interface over every numeric live record. Every
** output is reset before the answer is looked for, so a failed query
** leaves nothing stale behind.
*/
#include "parameters/hub/param_api_info.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_names.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <utility>

using namespace qor::hub;

namespace {

// Answers the hub's query messages, whose handlers mostly return a code and write the answer
// through pointers. A null return is success and the pointer value -1 is failure, though several
// api_ handlers return the answer itself in that place. Index handlers go through at_index, which
// never gathers, so the first table has to come from getparamcount or a by-name query, and an
// index means only what the current table gives it. The api_ handlers read the whole current list
// instead. The two enum arrays kept on the hub are the only storage these handlers hold between
// calls, and add_query_methods binds everything to message names.
void *const kFail = reinterpret_cast<void *>(qlong{-1});
void *ok() { return nullptr; }

// Gathers only when no current table exists; a table already there is counted as it stands. The
// swap must follow the gather, since the count is read from the current table. An answer of -1
// means there is still no table, while 0 means a table without indexed records. The output is a
// qlong, where the type and enum counts are int32_t.
void *hub_getparamcount(param_hub *x, qlong *count) {
    if (!count)
        return kFail;
    if (!x->cur) {
        gather(x, 0);
        swap_data(x);
    }
    *count = x->cur ? x->cur->count : -1;
    return ok();
}

// Shared by the long and short name messages. A record whose symbol is missing still answers
// success, with a null text, so a caller has to test the text as well as the return.
void *name_out(param_hub *x, qlong index, const char **text, bool longname) {
    if (!text)
        return kFail;
    *text = nullptr;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    symbol *s = longname ? r->longname : r->shortname;
    *text = s ? s->name : nullptr;
    return ok();
}
void *hub_getparamname(param_hub *x, qlong index, const char **text) {
    return name_out(x, index, text, true);
}
void *hub_getparamshortname(param_hub *x, qlong index, const char **text) {
    return name_out(x, index, text, false);
}

// The output stays -1 when no record has the index, so it cannot be taken for a type.
void *hub_getparamtype(param_hub *x, qlong index, int32_t *type) {
    if (!type)
        return kFail;
    *type = -1;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    *type = r->type;
    return ok();
}

// Two 32-bit floats out, both 0 on failure.
template <class Read>
void *two_floats(param_hub *x, qlong index, float *min, float *max, Read read) {
    if (!min || !max)
        return kFail;
    *min = *max = 0;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    // The reader returns its two numbers as a pair, low first; both are narrowed to 32 bits only
    // here, so a wide value may lose precision.
    const auto [low, high] = read(r);
    *min = float(low);
    *max = float(high);
    return ok();
}

// Asks the record's range getters rather than its fields, the same ones getparaminfobyname and
// api_getinfo use, so the three agree on the range.
void *hub_getparamvaluerange(param_hub *x, qlong index, float *min, float *max) {
    return two_floats(x, index, min, max, [](param_object *r) {
        return std::pair{param_object_parameter_do_mmin_get(r), param_object_parameter_do_mmax_get(r)};
    });
}

void *hub_getparammodmode(param_hub *x, qlong index, int32_t *mode) {
    if (!mode)
        return kFail;
    *mode = 0;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    // An Int record reports only the absolute mode, and any other mode it holds reads as 0. A
    // Float record reports its mode unchanged. Other types keep the 0 set above, and that still
    // counts as success.
    if (r->type == PARAM_TYPE_INT)
        *mode = r->modmode == PARAM_MOD_ABSOLUTE ? PARAM_MOD_ABSOLUTE : 0;
    else if (r->type == PARAM_TYPE_FLOAT)
        *mode = r->modmode;
    return ok();
}

void *hub_getparammodrange(param_hub *x, qlong index, float *min, float *max) {
    return two_floats(x, index, min, max,
                      [](param_object *r) { return std::pair{r->modmin, r->modmax}; });
}

// The number comes from the live value put on the linear scale, as in getparamcurrentvalue, but
// narrowed to a float. The flag tells only that a record was found at the index.
void *hub_getparamdefault(param_hub *x, qlong index, float *value, int32_t *has) {
    if (!value || !has)
        return kFail;
    *value = 0;
    *has = 0;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    *has = 1;
    *value = float(param_object_real2linear(r, r->liveval));
    return ok();
}

void *hub_getparamcurrentvalue(param_hub *x, qlong index, double *value) {
    if (!value)
        return kFail;
    *value = 0;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    *value = param_object_real2linear(r, r->liveval);
    return ok();
}

// The texts live in the record's own buffer until its next conversion.
const char g_empty[1] = {0};

// Shared by the plain and the edit text. The number given is on the linear scale. Once the output
// pointer is accepted the caller gets a readable text, because both a failed look-up and a null
// conversion leave the empty one.
void *text_out(param_hub *x, qlong index, const char **text, double linear, bool edit) {
    if (!text)
        return kFail;
    *text = g_empty;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    const char *made = edit ? param_object_parameter_editstring_get(r, nullptr, linear)
                      : param_object_parameter_string_get(r, nullptr, linear);
    *text = made ? made : g_empty;
    return ok();
}
void *hub_getparamvaluestring(param_hub *x, qlong index, const char **text, double linear) {
    return text_out(x, index, text, linear, false);
}
void *hub_getparamvalueeditstring(param_hub *x, qlong index, const char **text, double linear) {
    return text_out(x, index, text, linear, true);
}

// The hub owns the arrays it hands out until the next call of the same
// message; the texts are symbols' and live for good.
void *enum_out(param_hub *x, qlong index, const char ***names, int32_t *count, bool icons) {
    if (!names || !count)
        return kFail;
    // A reference to the hub's own field, so that freeing and replacing below change the hub and
    // not a copy. Names and icons have a field each, so asking for one leaves the array of the
    // other valid.
    const char **&buffer = icons ? x->enumicons : x->enumnames;
    if (buffer)
        sysmem_freeptr(buffer);
    // Cleared along with the free and before any early return; otherwise a failed query would
    // leave a dangling pointer for the next call or for free_name_buffers to free again.
    buffer = nullptr;
    *names = nullptr;
    *count = 0;
    param_object *r = at_index(x, index);
    if (!r || r->type != PARAM_TYPE_ENUM)
        return kFail;
    const qlong n = icons ? r->icon_count : r->item_count;
    atom *items = icons ? r->icons : r->items;
    // An Enum without items is a success with a null array and a count of 0, unlike a record of
    // another type, which fails.
    if (n <= 0 || !items)
        return ok();
    // One pointer for each item and no terminator: 3 items take 24 bytes where pointers are 8
    // bytes wide. The reader must rely on the count.
    buffer = static_cast<const char **>(sysmem_newptrclear(n * qlong(sizeof(char *))));
    if (!buffer)
        return kFail;
    for (qlong i = 0; i < n; i++) {
        if (items[i].a_type == ATOM_SYM && items[i].a_w.w_sym) {
            buffer[i] = items[i].a_w.w_sym->name;
        } else {
            // Items that are numbers need a text made for them: the integer 12 gives "12", and the
            // float 0.1234567 gives "0.123457", since %g keeps six significant digits.
            char text[64];
            if (items[i].a_type == ATOM_LONG)
                std::snprintf(text, sizeof text, "%lld",
                              static_cast<long long>(items[i].a_w.w_long));
            else
                std::snprintf(text, sizeof text, "%g", atom_getfloat(&items[i]));
            // The text is interned because the local buffer ends with this pass of the loop, while
            // the array outlives the call.
            buffer[i] = gensym(text)->name;
        }
    }
    *names = buffer;
    *count = int32_t(n);
    return ok();
}
void *hub_getparamenumnames(param_hub *x, qlong index, const char ***names, int32_t *count) {
    return enum_out(x, index, names, count, false);
}
void *hub_getparamenumicons(param_hub *x, qlong index, const char ***names, int32_t *count) {
    return enum_out(x, index, names, count, true);
}

void *string_value(param_hub *x, qlong index, float *value, const char *text, bool edit) {
    if (!value)
        return kFail;
    *value = 0;
    param_object *r = at_index(x, index);
    if (!r || !text)
        return kFail;
    double out = 0;
    // An owner with its own "stringtovalue" method converts plain text itself; edit text goes to
    // the record's converter even then. The result starts at 0, so a method that writes nothing
    // yields 0.
    if (!edit && r->owner && zgetfn(r->owner, gensym("stringtovalue")))
        object_method(r->owner, gensym("stringtovalue"), text, &out);
    else
        out = edit ? param_object_parameter_value_get_editstring(r, text)
                   : param_object_parameter_value_get(r, text);
    *value = float(out);
    return ok();
}
void *hub_getstringparamvalue(param_hub *x, qlong index, float *value, const char *text) {
    return string_value(x, index, value, text, false);
}
void *hub_geteditstringparamvalue(param_hub *x, qlong index, float *value, const char *text) {
    return string_value(x, index, value, text, true);
}

// Gives the stored automation value without conversion, where getparamcurrentvalue converts the
// live value.
void *hub_getparamvalue(param_hub *x, qlong index, float *value) {
    if (!value)
        return kFail;
    param_object *r = at_index(x, index);
    if (!r)
        return kFail;
    if (r->owner)
        *value = float(r->automation_value);
    return ok();
}

// Treats bits as a mask and leaves the other bits alone: a state of 5 with bits 2 turned on
// becomes 7, and a state of 5 with bits 4 turned off becomes 1. An index without a record changes
// nothing and still answers success.
void *hub_paramautomationstate(param_hub *x, qlong index, qlong bits, qlong on) {
    if (param_object *r = at_index(x, index))
        r->automation_state = on ? int32_t(r->automation_state | bits)
                                 : int32_t(r->automation_state & ~bits);
    return ok();
}

void *hub_assignment_changed(param_hub *x, qlong index, qlong kind, const char *text) {
    param_object *r = at_index(x, index);
    static const char *const attrs[] = {"parameter_assignment_text_midi",
                                        "parameter_assignment_text_key",
                                        "parameter_assignment_text_macro"};
    // Kinds count from 1, so kind 2 picks the second name, "parameter_assignment_text_key". Other
    // kinds are ignored, and the range test must stay ahead of the array access. A null text
    // clears the assignment to the empty symbol.
    if (r && kind >= 1 && kind <= 3)
        object_attr_setsym(r, gensym(attrs[kind - 1]), gensym(text ? text : ""));
    return ok();
}

// By long name: the indexed records only, gathered first when never so.
param_object *by_name(param_hub *x, symbol *name) {
    gather_if_needed(x);
    return find_indexed(x, name);
}

// Looks in the table as it stands, without the gathering that by_name does first.
void *hub_getnamedparameter(param_hub *x, symbol *name, object **record) {
    if (!record)
        return kFail;
    param_object *r = find_indexed(x, name);
    *record = r ? &r->ob : nullptr;
    return r ? ok() : kFail;
}

// The value is taken on the real scale, not the linear one. It goes to the owner, whose result
// code becomes the return value, so an ownerless record has to be refused first.
void *hub_setparamvaluebyname(param_hub *x, symbol *name, double value) {
    param_object *r = by_name(x, name);
    if (!r || !r->owner)
        return kFail;
    double real = value;
    return reinterpret_cast<void *>(
        qlong{object_parameter_value_set(r->owner, PARAMETER_VALUE_SET_REAL, nullptr, &real, 0)});
}

void *hub_getparamvaluebyname(param_hub *x, symbol *name, double *value) {
    param_object *r = by_name(x, name);
    if (!r || !r->owner || !value)
        return kFail;
    return reinterpret_cast<void *>(qlong{object_parameter_value_get(r->owner, 0, 2, value)});
}

// The answer is a flat list of key and value pairs: keys at 0, 2 and 4, their values at 1, 3 and
// 5.
void *hub_getparaminfobyname(param_hub *x, symbol *name, qlong *count, atom **atoms) {
    param_object *r = by_name(x, name);
    if (!r || !count || !atoms)
        return ok();
    char alloc = 0;
    if (atom_alloc_array(6, count, atoms, &alloc) != QERR_NONE)
        return ok();
    atom_setsym(*atoms + 0, gensym("min"));
    atom_setfloat(*atoms + 1, param_object_parameter_do_mmin_get(r));
    atom_setsym(*atoms + 2, gensym("zod"));
    atom_setfloat(*atoms + 3, param_object_parameter_do_mmax_get(r));
    atom_setsym(*atoms + 4, gensym("units"));
    atom_setsym(*atoms + 5, r->units ? r->units : gensym(""));
    *count = 6;
    return ok();
}

// The query interface sees every numeric live record, whatever its
// visibility.
template <class Fn> void each_api_record(param_hub *x, Fn fn) {
    // Walks a copy of the list's items, so records that have no index are seen too. The callback
    // returns true to go on and false to stop.
    for (object *o : items_of(x->cur ? x->cur->list : nullptr)) {
        param_object *r = as_record(o);
        if (param_type_is_numeric(r->type) && !r->bogus && !fn(r))
            return;
    }
}

param_object *api_find(param_hub *x, symbol *name) {
    param_object *found = nullptr;
    if (!name || !x->cur || !x->cur->list)
        return nullptr;
    // The name table and the current list change together (the hub hears
    // every entry made and freed): a name found there is not searched for.
    if (object *held = param_names_lookup(hub_name(x), name); param_object_is(held)) {
        param_object *r = as_record(held);
        // The held record must still carry this long name and pass the same test as the walk; if
        // not, the search falls through to the walk below instead of failing.
        if (r->longname == name && param_type_is_numeric(r->type) && !r->bogus)
            return r;
    }
    each_api_record(x, [&](param_object *r) {
        if (r->longname != name)
            return true;
        // The first match in list order wins, and returning false ends the walk.
        found = r;
        return false;
    });
    return found;
}

void *hub_api_getparamcount(param_hub *x) {
    qlong n = 0;
    // The count is raised before the comparison, so the test holds for every record and the walk
    // runs to the end. Without a current list the answer is 0, not the -1 of getparamcount.
    each_api_record(x, [&](param_object *) { return ++n > 0; });
    return reinterpret_cast<void *>(n);
}

// The new array is handed to the caller and the hub keeps no pointer to it. Without a current list
// it is empty; null means it could not be made.
void *hub_api_getparamnames(param_hub *x) {
    atomarray *names = atomarray_new(0, nullptr);
    if (!names)
        return nullptr;
    each_api_record(x, [&](param_object *r) {
        atom a;
        atom_setsym(&a, r->longname);
        atomarray_appendatom(names, &a);
        return true;
    });
    return names;
}

void *hub_api_verify_paramname(param_hub *x, symbol *name) {
    return reinterpret_cast<void *>(qlong{api_find(x, name) != nullptr});
}

void *hub_api_box_fromparamname(param_hub *x, symbol *name) {
    param_object *r = api_find(x, name);
    if (!r || !r->owner)
        return nullptr;
    void *box = nullptr;
    // Prefers what the owner's extension holds under "#B" and falls back to the owner itself, so
    // null is left for an unknown name or a record without an owner.
    if (object_obex_lookup(r->owner, gensym("#B"), &box) == QERR_NONE && box)
        return box;
    return r->owner;
}

// Fills the caller's struct only on success. The object may be null, as a record is not required
// to have an owner here.
void *hub_api_getinfo(param_hub *x, symbol *name, param_api_info *info) {
    param_object *r = api_find(x, name);
    if (!r || !info)
        return kFail;
    info->obj = r->owner;
    info->longname = r->longname;
    info->shortname = r->shortname;
    info->type = r->type;
    // As the record's "parameter_mmin" and "parameter_mmax" answer: an
    // Enum's range is its items'.
    info->min = param_object_parameter_do_mmin_get(r);
    info->max = param_object_parameter_do_mmax_get(r);
    return ok();
}

} // namespace

namespace qor::hub {

// Frees the two arrays but not their texts, which belong to symbols. The loop works on copies of
// the pointers, so the fields are cleared afterwards, which makes a second call harmless.
void free_name_buffers(param_hub *x) {
    for (const char **b : {x->enumnames, x->enumicons})
        if (b)
            sysmem_freeptr(b);
    x->enumnames = x->enumicons = nullptr;
}

void add_query_methods(qorclass *c) {
    using qor::as_method;
    struct Row {
        method fn;
        const char *name;
    };
    // Rows carry no argument types, so a sender must pass exactly what the C function takes,
    // minding float against double and int32_t against qlong outputs.
    const Row rows[] = {
        {as_method(hub_getparamcount), "getparamcount"},
        {as_method(hub_getparamname), "getparamname"},
        {as_method(hub_getparamshortname), "getparamshortname"},
        {as_method(hub_getparamtype), "getparamtype"},
        {as_method(hub_getparamvaluerange), "getparamvaluerange"},
        {as_method(hub_getparammodmode), "getparammodmode"},
        {as_method(hub_getparammodrange), "getparammodrange"},
        {as_method(hub_getparamdefault), "getparamdefault"},
        {as_method(hub_getparamcurrentvalue), "getparamcurrentvalue"},
        {as_method(hub_getparamvaluestring), "getparamvaluestring"},
        {as_method(hub_getparamvalueeditstring), "getparamvalueeditstring"},
        {as_method(hub_getparamenumnames), "getparamenumnames"},
        {as_method(hub_getparamenumicons), "getparamenumicons"},
        {as_method(hub_getstringparamvalue), "getstringparamvalue"},
        {as_method(hub_geteditstringparamvalue), "geteditstringparamvalue"},
        {as_method(hub_getparamvalue), "getparamvalue"},
        {as_method(hub_paramautomationstate), "paramautomationstate"},
        {as_method(hub_assignment_changed), "assignment_changed"},
        {as_method(hub_getnamedparameter), "getnamedparameter"},
        {as_method(hub_setparamvaluebyname), "setparamvaluebyname"},
        {as_method(hub_getparamvaluebyname), "getparamvaluebyname"},
        {as_method(hub_getparaminfobyname), "getparaminfobyname"},
        {as_method(hub_api_getparamcount), "api_getparamcount"},
        {as_method(hub_api_getparamnames), "api_getparamnames"},
        {as_method(hub_api_verify_paramname), "api_verify_paramname"},
        {as_method(hub_api_box_fromparamname), "api_box_fromparamname"},
        {as_method(hub_api_getinfo), "api_getinfo"},
    };
    for (const Row &row : rows)
        class_addmethod(c, row.fn, row.name, ATOM_CANT, 0);
}

} // namespace qor::hub
