/*
** parameters/hub/param_hub_changes.cpp
** Changes made inside the device and where they go: into the record as
** an automation value, out to the host's automation output with its
** gesture marks, and to the hub's clients and the host device through two
** main-thread queue elements, so that a burst of changes from any thread
** is one notice.
*/
#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include <atomic>

using namespace qor::hub;

namespace {

symbol *S(const char *s) { return gensym(s); }

// The host wrapper is asked each time: it may change its output while the
// device runs.
qlong write_event(param_hub *x, qlong index, float value) {
    static symbol *const automationoutput = S("automationoutput");
    static symbol *const audiobuffer = S("audiobuffer");
    static symbol *const server_getschedtime = S("server_getschedtime");
    static symbol *const write = S("write");
    auto *out = static_cast<object *>(object_method(x->pluginterface, automationoutput));
    if (!out)
        return -1;
    double time = 0;
    if (auto *buffer = static_cast<object *>(object_method(x->pluginterface, audiobuffer)))
        object_method(buffer, server_getschedtime, &time);
    param_automation_event event{time, index, value, 0, 0};
    void *one = reinterpret_cast<void *>(qlong{1});
    if (!object_method(out, write, one, one, &event)) {
        cpost("create_param_automation: parambuffer is full!\n");
        return -1;
    }
    return 0;
}

qlong create_automation(param_hub *x, param_object *r) {
    const qlong index = r->index;
    if (index < 0 || restoring(x) || !x->cur || !x->cur->indexed || index >= x->cur->count ||
        !x->pluginterface)
        return -1;
    critical_enter(r->region);
    const double value = r->automation_value;
    critical_exit(r->region);
    return write_event(x, index, float(value));
}

void gesture(param_hub *x, float mark) {
    if (!x->pluginterface || !x->patcher)
        return;
    object *device = nullptr;
    object_method(x->patcher, S("getplugdevice"), &device);
    if (param_plugdevice_is_Live(device))
        write_event(x, kParamGestureIndex, mark);
}

void *hub_begingesture(param_hub *x) {
    gesture(x, 1);
    return nullptr;
}
void *hub_endgesture(param_hub *x) {
    gesture(x, 0);
    return nullptr;
}

// Written wherever a value changes, read and cleared here.
void value_changed_now(param_hub *x) {
    const char visible = std::atomic_ref<char>(x->value_visible).exchange(0);
    static symbol *const param_valuechanged = S("param_valuechanged");
    object_notify(x, param_valuechanged,
                  reinterpret_cast<void *>(qlong{visible ? 1 : 0}));
}

void blob_changed_now(param_hub *x) {
    if (x->plugdevice)
        object_method(x->plugdevice, gensym("blob_changed"));
}

// A record that has no index, or whose index no longer holds it in the
// current table, cannot be reached by index: it takes the value itself.
bool indexed_here(param_hub *x, param_object *r) {
    return r->index >= 0 && at_index(x, r->index) == r;
}

} // namespace

namespace qor::hub {

void changes_new(param_hub *x) {
    x->value_qelem = qelem_new(x, reinterpret_cast<qelemfn>(value_changed_now));
    x->blob_qelem = qelem_new(x, reinterpret_cast<qelemfn>(blob_changed_now));
}

void changes_free(param_hub *x) {
    if (x->blob_qelem)
        qelem_free(x->blob_qelem);
    if (x->value_qelem)
        qelem_free(x->value_qelem);
    x->blob_qelem = x->value_qelem = nullptr;
}

void update_values(param_hub *x, param_object *r) {
    if (r->setting_from_tick.load() == 0)
        create_automation(x, r);
    param_hub_handle_blobchanged(&x->ob, r);
    object_notify(x, param_syms().parameter_valuemodified, r->longname);
    if (param_object_is_visible(r))
        std::atomic_ref<char>(x->value_visible).store(1);
    if (x->value_qelem)
        qelem_set(x->value_qelem);
    parameter_map_valueof_set(x->patcher, r->longname);
}

void add_change_methods(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(hub_begingesture), "begingesture", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_endgesture), "endgesture", ATOM_CANT, 0);
}

} // namespace qor::hub

extern "C" {

// A record without a hub (none was made for it, or it went) still takes
// the value itself, as one without an index does. A hub lists only the
// records registered with its holder, which have their holder's name: one
// without is not looked for, which spares a lone record the search.
void param_object_set_automation_value(param_object *x, double linear) {
    const bool named = x->hubname && x->hubname->name[0];
    param_hub *hub = x->hub_valid || named ? checked(param_object_get_hub(x)) : nullptr;
    // Whatever a restore brings is applied at its end; until then a value
    // the object makes by itself would be overwritten, or overwrite it.
    if (hub && restoring(hub) && !x->restored && x->invisible != 2)
        return;
    const double v = param_object_clip_and_step(x, linear);
    const double now = param_object_now(x);
    if (hub && indexed_here(hub, x)) {
        param_hub_set_automation_value_imp(&hub->ob, x->index, 0, v, now, 0, 0);
    } else {
        {
            ParamRegion region(x);
            x->automation_value = v;
            x->automation_ramp.rate = 0;
            x->automation_ramp.remaining = 0;
        }
        param_object_tick(x, 1, now);
    }
    if (hub)
        create_automation(hub, x);
}

void param_hub_update_values_for_param(param_object *x) {
    if (param_hub *hub = checked(param_object_get_hub(x)))
        update_values(hub, x);
}

qlong param_hub_create_param_automation(object *hub, param_object *record) {
    param_hub *x = checked(hub);
    return x && record ? create_automation(x, record) : -1;
}

qlong param_hub_write_param_automation(object *hub, qlong index, float value) {
    param_hub *x = checked(hub);
    return x && x->pluginterface ? write_event(x, index, value) : -1;
}

void param_hub_handle_blobchanged(object *hub, param_object *r) {
    param_hub *x = checked(hub);
    if (!x || !r || !param_object_keeps_atoms(r) || restoring(x) || !r->blob_notify ||
        !x->plugdevice || x->settingblob)
        return;
    if (x->blob_qelem)
        qelem_set(x->blob_qelem);
}

} // extern "C"
