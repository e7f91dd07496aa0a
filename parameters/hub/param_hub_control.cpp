/*
** parameters/hub/param_hub_control.cpp
** The hub's remotes, file-type parameters, focus, device selection and
** device state: what a host device and the device's own view exchange
** with the hub beyond the values.
*/
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_saving.h"
#include "parameters/hub/parameter_hub.h"
#include "parameters/record/param_object.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/defer.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/scripting.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include "patcher/naming/patcher_naming.h"

using namespace qor::hub;

namespace {

symbol *S(const char *s) { return gensym(s); }

// This flag is tested against a class's c_flags in hub_boxclicked. The two variants below tag
// parameter event contexts: apply_path pushes the first, and hub_is_in_endrestorepreset searches
// for the second.
constexpr qlong kParameterEnabled = 0x40000;
constexpr qlong kApplyPathVariant = 0x10000906;
constexpr qlong kEndRestorePresetVariant = 0x10000905;

// Without a device the message is dropped silently, and any answer the device gives is discarded.
void device_says(param_hub *x, const char *message, qlong argc = 0, atom *argv = nullptr) {
    if (x->plugdevice)
        object_method_typed(x->plugdevice, S(message), argc, argv, nullptr);
}

// Counting can change the hub. A remote_count of -1 marks a table with nothing gathered, so the
// first query gathers and swaps, which renumbers the records and frees the old table.
void *hub_getremotecount(param_hub *x, qlong *count) {
    if (!count)
        return nullptr;
    // gather sets the count to 0 or more, so a patcher with no remotes is gathered once and not
    // again at each query.
    if (!x->cur || x->cur->remote_count == -1) {
        gather(x, 0);
        swap_data(x);
    }
    *count = x->cur && x->cur->remote_count > 0 ? x->cur->remote_count : 0;
    return nullptr;
}

// The index is the remote's slot in the current table, the same number attach_data sends it.
// Nothing is gathered here: with no table, or a path that resolves to no listed remote, the answer
// stays -1.
void *hub_getremoteindex(param_hub *x, symbol *boxpath, qlong *index) {
    if (!index)
        return nullptr;
    *index = -1;
    object *target = x->patcher && boxpath ? jpatcher_resolveobj_boxpath(x->patcher, boxpath)
                                           : nullptr;
    for (qlong i = 0; target && x->cur && x->cur->remotes && i < x->cur->remote_count; i++)
        if (x->cur->remotes[i] == target) {
            *index = i;
            break;
        }
    return nullptr;
}

// A remote's answer may free others: each is read from the table again.
void *hub_resendremotes(param_hub *x) {
    // The serial is taken before the first message goes out. The loop tests alive() ahead of any
    // field of x, since a remote's answer may free the hub too. Slots of freed remotes are null
    // and are skipped.
    const uint64_t serial = x->serial;
    for (qlong i = 0; alive(x, serial) && x->cur && x->cur->remotes && i < x->cur->remote_count;
         i++)
        if (object *r = x->cur->remotes[i])
            object_method_typed(r, S("relink"), 0, nullptr, nullptr);
    return nullptr;
}

// Works like hub_getremotecount, with the same gather on -1. It counts the file-type records whose
// bogus state was 0 at the gather.
void *hub_getfilerefcount(param_hub *x, qlong *count) {
    if (!count)
        return nullptr;
    if (!x->cur || x->cur->fileref_count == -1) {
        gather(x, 0);
        swap_data(x);
    }
    *count = x->cur && x->cur->fileref_count > 0 ? x->cur->fileref_count : 0;
    return nullptr;
}

// The position counts along fileref_list, which is made from a hash table, so it is not a
// parameter index. The text returned belongs to the symbol or to the static below, and the caller
// must not free it.
void *hub_getfilerefname(param_hub *x, qlong position, const char **text) {
    if (!text)
        return nullptr;
    // Static, so the pointer handed out for an unknown position outlives the call.
    static const char empty[1] = {0};
    *text = empty;
    if (!x->cur || !x->cur->fileref_list || position < 0 ||
        position >= linklist_getsize(x->cur->fileref_list))
        return nullptr;
    auto *r = as_record(static_cast<object *>(linklist_getindex(x->cur->fileref_list, position)));
    if (r && r->longname)
        *text = r->longname->name;
    return nullptr;
}

// Finds a file record by its long name in the current table. A record without an owner counts as
// not found, because the callers send values and messages straight to r->owner.
param_object *fileref(param_hub *x, const char *name) {
    void *found = nullptr;
    if (!name || !x->cur || !x->cur->filerefs ||
        hashtab_lookup(x->cur->filerefs, S(name), &found) != QERR_NONE || !found)
        return nullptr;
    param_object *r = as_record(static_cast<object *>(found));
    return r->owner ? r : nullptr;
}

// Gives the path to the owning object as its value, either at once or through the restore store,
// keyed by the record's long name.
void apply_path(param_hub *x, param_object *r, symbol *path) {
    atom a;
    atom_setsym(&a, path);
    // During a restore the path waits for the restore's end with the rest.
    if (x->restore) {
        restore_store(x, r->longname, 1, &a);
        return;
    }
    // The context surrounds the set so that code running under it can tell where the change comes
    // from. Begin and end must stay paired, with no return between them.
    eventcontext_begin(EVENTCONTEXT_PARAMETER, kApplyPathVariant, r, r->owner);
    object_attr_setvalueof(r->owner, S("valueof"), 1, &a);
    eventcontext_end();
}

// The three attributes go on the record before the owner gets the path, and a null string becomes
// the empty symbol. During a restore the attributes still change at once; only the owner's value
// waits.
void *hub_openfileref(param_hub *x, const char *name, const char *displayname,
                      const char *displaypath, const char *path) {
    param_object *r = fileref(x, name);
    if (!r)
        return nullptr;
    object_attr_setsym(r, S("parameter_fileref_displayname"), S(displayname ? displayname : ""));
    object_attr_setsym(r, S("parameter_fileref_displaypath"), S(displaypath ? displaypath : ""));
    object_attr_setsym(r, S("parameter_fileref_path"), S(path ? path : ""));
    apply_path(x, r, S(path ? path : ""));
    return nullptr;
}

// Equivalent to opening with three empty strings, so during a restore the empty path is stored
// like any other.
void *hub_clearfileref(param_hub *x, const char *name) {
    param_object *r = fileref(x, name);
    if (!r)
        return nullptr;
    for (const char *attr : {"parameter_fileref_displayname", "parameter_fileref_displaypath",
                             "parameter_fileref_path"})
        object_attr_setsym(r, S(attr), S(""));
    apply_path(x, r, S(""));
    return nullptr;
}

void *hub_filerefprogress(param_hub *x, const char *name, qlong progress) {
    if (param_object *r = fileref(x, name))
        object_attr_setlong(r->owner, S("filerefprogress"), progress);
    return nullptr;
}

// For an unknown name the mode is left untouched, so the caller must set it beforehand.
void *hub_filerefdecodemode(param_hub *x, const char *name, qlong *mode) {
    param_object *r = fileref(x, name);
    if (r && mode)
        *mode = object_attr_getlong(r->owner, S("decodemode"));
    return nullptr;
}

// The mark is a plain value on the record, not a counter: begin, begin, end leaves it at 0.
void decode_flag(param_hub *x, const char *name, qlong on) {
    if (param_object *r = fileref(x, name))
        object_obex_storelong(r, S("fileref_indecode"), on);
}
void *hub_filerefdecode_begin(param_hub *x, const char *name) {
    decode_flag(x, name, 1);
    return nullptr;
}
void *hub_filerefdecode_end(param_hub *x, const char *name) {
    decode_flag(x, name, 0);
    return nullptr;
}

// The old focus is dropped before the argument is checked, so a null or a non-parameter object
// just clears it and the device hears nothing. Asking again for the focused record turns its focus
// off, then on.
void *hub_wantsfocus(param_hub *x, object *record) {
    param_hub_unselect_selected_parameter(x);
    if (!record || !param_object_is(record))
        return nullptr;
    param_object *r = as_record(record);
    object_attr_setchar(r, S("parameter_focus"), 1);
    x->focused = record;
    // Records outside the indexed array have index -1, which the device could not use as a
    // parameter number, so the device as a whole is selected instead.
    if (r->index == -1) {
        device_says(x, "deviceselected");
    } else {
        atom a;
        atom_setlong(&a, r->index);
        device_says(x, "focus", 1, &a);
    }
    return nullptr;
}

void *hub_unselectdevice(param_hub *x) {
    param_hub_unselect_selected_parameter(x);
    return nullptr;
}

bool answers(object *o, const char *message) { return zgetfn(o, S(message)) != nullptr; }

// A click on a parameter-enabled UI object that handles focusgained leaves the focus as it is. Any
// other click, a null box included, clears it and selects the device.
void *hub_boxclicked(param_hub *x, object *box) {
    object *o = box ? jbox_get_object(box) : nullptr;
    if (o && class_is_ui(object_class(o)) && answers(o, "focusgained") &&
        (object_class(o)->c_flags & kParameterEnabled))
        return nullptr;
    param_hub_unselect_selected_parameter(x);
    void *patcher = nullptr;
    // Only an object without focusgained has its patcher's first view selected. A UI object that
    // has the method but lacks the flag skips this step and still reaches the device message.
    if (o && !answers(o, "focusgained") &&
        object_obex_lookup(o, S("#P"), &patcher) == QERR_NONE && patcher)
        if (object *view = jpatcher_get_firstview(static_cast<object *>(patcher)))
            object_method(view, S("select"));
    device_says(x, "deviceselected");
    return nullptr;
}

// Bits is a mask, cut to 32 bits. From state 5, bits 2 with on gives 7, and bits 4 with off gives
// 1. A call that changes nothing notifies nobody.
void *hub_devicestate(param_hub *x, qlong bits, qlong on) {
    const uint32_t was = x->devicestate;
    x->devicestate = on ? was | uint32_t(bits) : was & ~uint32_t(bits);
    if (x->devicestate == was || !x->cur || !x->cur->list)
        return nullptr;
    // A client may change the list while it hears: walk a copy, and only
    // records the hub still lists.
    qlong n = 0;
    object **records = nullptr;
    param_hub_getparamarray(&x->ob, &n, &records);
    const uint64_t serial = x->serial;
    // A copied pointer may be stale, so it is only compared with the list until it is found there.
    // The state is read afresh for each record, so a change made by one client reaches the records
    // after it.
    for (qlong i = 0; i < n && alive(x, serial); i++)
        if (x->cur && x->cur->list && linklist_objptr2index(x->cur->list, records[i]) >= 0)
            object_notify(records[i], S("devicestatechanged"),
                          reinterpret_cast<void *>(qlong(x->devicestate)));
    // The array belongs to this call and not to the hub, so it is freed even when the hub died
    // during the walk.
    if (records)
        sysmem_freeptr(records);
    return nullptr;
}

// Refreshes the stored state from the device when there is one. Unlike hub_devicestate, it does
// not notify the records of a difference.
void *hub_getdevicestate(param_hub *x) {
    if (x->plugdevice) {
        atom rv;
        atom_setlong(&rv, 0);
        // The type is set to none so that a device which gives no long answer leaves the stored
        // state as it was, rather than resetting it to 0.
        rv.a_type = ATOM_NONE;
        object_method_typed(x->plugdevice, S("getdevicestate"), 0, nullptr, &rv);
        if (rv.a_type == ATOM_LONG)
            x->devicestate = uint32_t(rv.a_w.w_long);
    }
    // The state travels in the pointer value itself: a null result means state 0, and the pointer
    // must not be followed.
    return reinterpret_cast<void *>(qlong(x->devicestate));
}

// Called for the patcher's boxes. The argument is a flag, not an address: null switches learning
// off. Boxes without the attribute are skipped.
qlong set_learning(void *arg, object *box) {
    if (box && object_attr_get(box, S("learning")))
        object_attr_setlong(box, S("learning"), arg ? 1 : 0);
    return 0;
}

void *hub_enablemapping(param_hub *x, qlong on) {
    if (x->patcher)
        jpatcher_iterate(x->patcher, set_learning, reinterpret_cast<void *>(on ? 1 : 0), 5,
                         nullptr);
    return nullptr;
}

void show_deferred(void *owner, symbol *, short, atom *) {
    object_method(owner, S("vis"));
}

// An existing window is reused and shown again; otherwise one is made and filled with the records
// of the current list.
void *hub_show_window(param_hub *x) {
    if (x->window) {
        auto *view = static_cast<object *>(object_method(x->window, S("getpatcherview")));
        if (!view)
            return nullptr;
        // A view already marked visible gets its "vis" message later through the deferred call; a
        // hidden one is shown by setting the attribute.
        if (object_attr_getlong(view, S("visible")))
            defer(view, show_deferred, nullptr, 0, nullptr);
        else
            object_attr_setlong(view, S("visible"), 1);
        return nullptr;
    }
    x->window = param_hub_window_new(&x->ob);
    if (!x->window)
        return nullptr;
    object_attach_byptr_register(x, x->window, S("nobox"));
    qlong n = 0;
    object **records = nullptr;
    // This copy starts as 0 and null and stays so when the hub has no list, in which case the
    // window is sent an empty set of rows.
    param_hub_getparamarray(&x->ob, &n, &records);
    object_method(x->window, S("addsomerows"), n, records);
    if (records)
        sysmem_freeptr(records);
    return nullptr;
}

// Walks from the current context outward, so an enclosing preset restore is found even under
// nested contexts. Testing plugdevice in the loop keeps a null device from matching a context
// whose own pointers are null.
void *hub_is_in_endrestorepreset(param_hub *x) {
    for (eventcontext *c = eventcontext_get(); c && x->plugdevice; c = c->previous)
        if (c->kind == EVENTCONTEXT_PARAMETER && c->variant == kEndRestorePresetVariant &&
            (c->data == x->plugdevice || c->object == x->plugdevice))
            return reinterpret_cast<void *>(qlong{1});
    return nullptr;
}

} // namespace

namespace qor::hub {

// The attribute is written only if the record still has focus, but the pointer is dropped either
// way. Reading the record is possible because forget() clears x->focused when that record goes.
void param_hub_unselect_selected_parameter(param_hub *x) {
    if (x->focused && as_record(x->focused)->focus)
        object_attr_setchar(x->focused, S("parameter_focus"), 0);
    x->focused = nullptr;
}

// The string in each row is the message name callers use. The methods take raw C arguments, out
// pointers among them, so a changed signature must be matched by its callers.
void add_control_methods(qorclass *c) {
    using qor::as_method;
    struct Row {
        method fn;
        const char *name;
    };
    const Row rows[] = {
        {as_method(hub_getremotecount), "getremotecount"},
        {as_method(hub_getremoteindex), "getremoteindex"},
        {as_method(hub_resendremotes), "resendremotes"},
        {as_method(hub_getfilerefcount), "getfilerefcount"},
        {as_method(hub_getfilerefname), "getfilerefname"},
        {as_method(hub_openfileref), "openfileref"},
        {as_method(hub_clearfileref), "clearfileref"},
        {as_method(hub_filerefprogress), "filerefprogress"},
        {as_method(hub_filerefdecodemode), "filerefdecodemode"},
        {as_method(hub_filerefdecode_begin), "filerefdecode_begin"},
        {as_method(hub_filerefdecode_end), "filerefdecode_end"},
        {as_method(hub_wantsfocus), "wantsfocus"},
        {as_method(hub_unselectdevice), "unselectdevice"},
        {as_method(hub_boxclicked), "boxclicked"},
        {as_method(hub_devicestate), "devicestate"},
        {as_method(hub_getdevicestate), "getdevicestate"},
        {as_method(hub_enablemapping), "enablemapping"},
        {as_method(hub_show_window), "show_window"},
        {as_method(hub_is_in_endrestorepreset), "is_in_endrestorepreset"},
    };
    for (const Row &row : rows)
        class_addmethod(c, row.fn, row.name, ATOM_CANT, 0);
}

} // namespace qor::hub

extern "C" {

// Carries news the other way from hub_openfileref: from the record to the device, as long name and
// path. It stays silent unless the current table lists a file parameter of that name, so a record
// not yet gathered is not reported.
void param_object_fileref_changed(param_object *r) {
    object *hub = r && r->owner ? param_object_get_hub(r) : nullptr;
    param_hub *x = checked(hub);
    void *found = nullptr;
    if (!x || !x->plugdevice || !x->cur || !x->cur->filerefs || !r->longname ||
        hashtab_lookup(x->cur->filerefs, r->longname, &found) != QERR_NONE)
        return;
    atom a[2];
    atom_setsym(a, r->longname);
    atom_setsym(a + 1, r->fileref_path ? r->fileref_path : S(""));
    object_method_typed(x->plugdevice, S("fileref_changed"), 2, a, nullptr);
}

} // extern "C"
