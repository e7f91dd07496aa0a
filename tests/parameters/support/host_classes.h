/*
** tests/parameters/support/host_classes.h
** Stand-ins for what a device meets from outside this system: the host
** devices ("liveowner", "juv_device", "qortilde_plugdevice"), the plug
** interface whose "plugcontext" says whether the device is hosted, and
** the remote object "live.remote~". Each records what it is sent in one
** log shared by all of them, and answers what the hub asks of it.
**
** A device class may already exist in the test binary (another test made
** one of that name, perhaps smaller): its methods are added to it, and a
** device keeps its answers beside it rather than in it.
*/
#pragma once

#include "patcher/patchers/patcher_object.h"

#include "core/classes/class_record.h"
#include "support/class_helpers.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace qor::test::host {

// Everything the stand-ins were sent, in order: "<who> <message> <args>",
// where who is "device", "remote <name>" (the remote's creation argument)
// or "interface".
inline std::vector<std::string> &log() {
    static std::vector<std::string> lines;
    return lines;
}

inline std::string words(qlong argc, const atom *argv) {
    std::string out;
    for (qlong i = 0; i < argc; i++) {
        char word[64];
        if (argv[i].a_type == ATOM_LONG)
            std::snprintf(word, sizeof word, " %lld", static_cast<long long>(argv[i].a_w.w_long));
        else if (argv[i].a_type == ATOM_FLOAT)
            std::snprintf(word, sizeof word, " %g", argv[i].a_w.w_float);
        else if (argv[i].a_type == ATOM_SYM)
            std::snprintf(word, sizeof word, " %s", argv[i].a_w.w_sym->name);
        else
            std::snprintf(word, sizeof word, " ?");
        out += word;
    }
    return out;
}

// ---- host devices ----

// What a device answers. Automation states: by index when given, else
// ten times the index (as the registration tests expect).
struct DeviceAnswers {
    qlong device_state = 0;
    std::map<qlong, qlong> parameter_states;
};

inline std::map<object *, DeviceAnswers> &answers() {
    static std::map<object *, DeviceAnswers> m;
    return m;
}

inline qerr device_getparameterstate(object *x, symbol *, qlong argc, atom *argv, atom *rv) {
    const qlong index = argc == 1 && argv->a_type == ATOM_LONG ? argv->a_w.w_long : -1;
    log().push_back("device getparameterstate" + words(argc, argv));
    const auto &states = answers()[x].parameter_states;
    const auto found = states.find(index);
    if (rv)
        atom_setlong(rv, index < 0 ? -1 : found != states.end() ? found->second : 10 * index);
    return QERR_NONE;
}

inline qerr device_getdevicestate(object *x, symbol *, qlong argc, atom *argv, atom *rv) {
    log().push_back("device getdevicestate" + words(argc, argv));
    if (rv)
        atom_setlong(rv, answers()[x].device_state);
    return QERR_NONE;
}

inline void device_focus(object *, qlong index) {
    log().push_back("device focus " + std::to_string(index));
}

inline void device_deviceselected(object *) { log().push_back("device deviceselected"); }

inline void device_fileref_changed(object *, symbol *, qlong argc, atom *argv) {
    log().push_back("device fileref_changed" + words(argc, argv));
}

// The device class of that name ("liveowner", "juv_device",
// "qortilde_plugdevice"), with the messages the parameter layer sends.
inline qorclass *device_class(const char *name) {
    qorclass *k = class_findbyname(gensym("nobox"), gensym(name));
    if (!k) {
        k = class_new(name, nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
    }
    if (!class_getmethod_object(k, gensym("deviceselected"))) {
        class_addmethod(k, M(device_getparameterstate), "getparameterstate", ATOM_GIMMEBACK, 0);
        class_addmethod(k, M(device_getdevicestate), "getdevicestate", ATOM_GIMMEBACK, 0);
        class_addmethod(k, M(device_focus), "focus", ATOM_LONG, 0);
        class_addmethod(k, M(device_deviceselected), "deviceselected", 0);
        class_addmethod(k, M(device_fileref_changed), "fileref_changed", ATOM_GIMME, 0);
    }
    return k;
}

// ---- the plug interface ----

struct PlugInterface {
    object ob;
    qlong plugcontext;
};

inline qorclass *interface_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("qor_test_pluginterface", nullptr, nullptr, sizeof(PlugInterface),
                                nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("plugcontext"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(PlugInterface, plugcontext)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Makes the patcher a hosted device: a device of that class under
// "##plugdevice##" and an interface under "##pluginterface##" whose
// "plugcontext" is as given (1: the hub takes both). The patcher frees
// them. The device, or null.
inline object *host_patcher(object *patcher, const char *device_class_name, qlong plugcontext = 1) {
    auto *device = static_cast<object *>(object_alloc(device_class(device_class_name)));
    auto *plug = static_cast<PlugInterface *>(object_alloc(interface_class()));
    if (!device || !plug)
        return nullptr;
    plug->plugcontext = plugcontext;
    answers()[device] = DeviceAnswers{};
    object_obex_store(patcher, gensym("##plugdevice##"), device);
    object_obex_store(patcher, gensym("##pluginterface##"), plug);
    return device;
}

// ---- "live.remote~" ----

struct Remote {
    object ob;
    void *obex;
    symbol *name;    // its creation argument, for the log
    qlong lastindex; // -1 until it is given an index
    object *holder;  // the patcher whose "_remote_hash" it joined
    symbol *key;     // its key there
};

inline hashtab *remote_hash(object *holder, bool make) {
    void *found = nullptr;
    if (object_obex_lookup(holder, gensym("_remote_hash"), &found) == QERR_NONE && found)
        return static_cast<hashtab *>(found);
    if (!make)
        return nullptr;
    hashtab *made = hashtab_new(0);
    hashtab_flags(made, HASHTAB_REFERENCE);
    object_obex_store(holder, gensym("_remote_hash"), made);
    return made;
}

inline void remote_index(Remote *x, qlong index) {
    log().push_back("remote " + std::string(x->name->name) + " index " + std::to_string(index));
    if (index >= 0)
        x->lastindex = index;
}

inline void remote_relink(Remote *x) {
    log().push_back("remote " + std::string(x->name->name) + " relink");
}

inline void remote_free(Remote *x) {
    // The holder frees its boxes before its extension: the table is there.
    if (x->holder)
        if (hashtab *table = remote_hash(x->holder, false))
            hashtab_chuckkey(table, x->key);
}

inline void *remote_new(symbol *, qlong argc, atom *argv);

inline qorclass *remote_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("live.remote~", M(remote_new), M(remote_free), sizeof(Remote),
                                nullptr, ATOM_GIMME, 0);
        class_obexoffset_set(k, offsetof(Remote, obex));
        class_addmethod(k, M(remote_index), "index", ATOM_LONG, 0);
        class_addmethod(k, M(remote_relink), "relink", 0);
        class_addattr(k, attr_offset_new(gensym("lastindex"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Remote, lastindex)));
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Made in a patcher (an object box "live.remote~ <name> [lastindex]"):
// joins the "_remote_hash" of its patcher's hub holder.
inline void *remote_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Remote *>(object_alloc(remote_class()));
    if (!x)
        return nullptr;
    x->name = argc > 0 && argv[0].a_type == ATOM_SYM ? argv[0].a_w.w_sym : gensym("?");
    x->lastindex = argc > 1 && argv[1].a_type == ATOM_LONG ? argv[1].a_w.w_long : -1;
    object *patcher = gensym("#P")->thing;
    x->holder = patcher ? jpatcher_get_hubholder(patcher) : nullptr;
    char key[64];
    std::snprintf(key, sizeof key, "remote_%p", static_cast<void *>(x));
    x->key = gensym(key);
    if (x->holder)
        hashtab_store(remote_hash(x->holder, true), x->key, x);
    return x;
}

} // namespace qor::test::host
