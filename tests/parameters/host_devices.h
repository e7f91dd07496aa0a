/*
** tests/parameters/host_devices.h
** Stand-ins for what hosts outside this system give a device: host
** devices under "##plugdevice##" ("liveowner", "qortilde_plugdevice"),
** the plug interface under "##pluginterface##" with its automation output
** (a bounded buffer of events that can fill) and its audio buffer (a
** scheduling time the test sets), and remote objects of class
** "live.remote~" registered in their patcher's "_remote_hash". Each notes
** what it is sent in one shared log.
*/
#pragma once

#include "parameters/hub/param_hub_automation.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qor::test::host {

struct Log {
    std::vector<std::string> heard;
    qlong devicestate = 0;                 // the next "getdevicestate" answer
    std::function<void(qlong)> on_state;   // runs inside "getparameterstate"
};
inline Log &log() {
    static Log l;
    return l;
}

inline std::string words(const char *message, qlong argc, atom *argv) {
    std::string out = message;
    for (qlong i = 0; i < argc; i++) {
        out += ' ';
        if (argv[i].a_type == ATOM_LONG)
            out += std::to_string(argv[i].a_w.w_long);
        else if (argv[i].a_type == ATOM_SYM)
            out += argv[i].a_w.w_sym->name;
        else
            out += std::to_string(atom_getfloat(&argv[i]));
    }
    return out;
}

struct Device {
    object ob;
};

// A host's automation state for an index is ten times the index.
inline qerr device_state(Device *, symbol *, qlong argc, atom *argv, atom *rv) {
    const qlong index = argc == 1 && argv->a_type == ATOM_LONG ? argv->a_w.w_long : -1;
    log().heard.push_back(words("getparameterstate", argc, argv));
    if (auto hook = log().on_state)
        hook(index);
    atom_setlong(rv, index >= 0 ? 10 * index : -1);
    return QERR_NONE;
}
inline qerr device_devicestate(Device *, symbol *, qlong, atom *, atom *rv) {
    atom_setlong(rv, log().devicestate);
    return QERR_NONE;
}
inline void device_note(Device *, symbol *s, qlong argc, atom *argv) {
    log().heard.push_back(words(s->name, argc, argv));
}
inline void device_blob_changed(Device *) { log().heard.push_back("blob_changed"); }

inline qorclass *device_class(const char *name) {
    if (qorclass *k = class_findbyname(gensym("nobox"), gensym(name)))
        return k;
    qorclass *k = class_new(name, nullptr, nullptr, sizeof(Device), nullptr, 0);
    class_addmethod(k, reinterpret_cast<method>(device_state), "getparameterstate",
                    ATOM_GIMMEBACK, 0);
    class_addmethod(k, reinterpret_cast<method>(device_devicestate), "getdevicestate",
                    ATOM_GIMMEBACK, 0);
    for (const char *m : {"focus", "deviceselected", "fileref_changed", "bankschanged"})
        class_addmethod(k, reinterpret_cast<method>(device_note), m, ATOM_GIMME, 0);
    class_addmethod(k, reinterpret_cast<method>(device_blob_changed), "blob_changed", 0);
    class_register(gensym("nobox"), k);
    return k;
}

// The host's automation output: takes events from any thread until
// `capacity` are waiting, then refuses them.
struct Output {
    object ob;
    size_t capacity;
    std::vector<param_automation_event> *events;
    std::mutex *lock;
};
inline void *output_write(Output *x, qlong, qlong, param_automation_event *event) {
    std::lock_guard<std::mutex> held(*x->lock);
    if (!event || x->events->size() >= x->capacity)
        return nullptr;
    x->events->push_back(*event);
    return reinterpret_cast<void *>(qlong{1});
}
inline void output_free(Output *x) {
    delete x->events;
    delete x->lock;
}
inline qorclass *output_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("automation_output_stand_in", nullptr,
                                reinterpret_cast<method>(output_free), sizeof(Output), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(output_write), "write", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The host's audio buffer: its scheduling time is what the test says.
struct AudioBuffer {
    object ob;
    double schedtime;
};
inline void *buffer_schedtime(AudioBuffer *x, double *time) {
    if (time)
        *time = x->schedtime;
    return nullptr;
}
inline qorclass *buffer_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("audio_buffer_stand_in", nullptr, nullptr, sizeof(AudioBuffer),
                                nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(buffer_schedtime), "server_getschedtime",
                        ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The plug interface: "plugcontext", and the output and buffer it hands
// out (either may be null).
struct Interface {
    object ob;
    qlong plugcontext;
    Output *output;
    AudioBuffer *buffer;
};
inline void *interface_output(Interface *x) { return x->output; }
inline void *interface_buffer(Interface *x) { return x->buffer; }
inline void interface_free(Interface *x) {
    if (x->output)
        object_free(x->output);
    if (x->buffer)
        object_free(x->buffer);
}
inline qorclass *interface_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("plug_interface_stand_in", nullptr,
                                reinterpret_cast<method>(interface_free), sizeof(Interface),
                                nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("plugcontext"), gensym("long"), 0, nullptr,
                                         nullptr, offsetof(Interface, plugcontext)));
        class_addmethod(k, reinterpret_cast<method>(interface_output), "automationoutput",
                        ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(interface_buffer), "audiobuffer", ATOM_CANT,
                        0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Makes the patcher a device of that host: with plugcontext 1 its hub
// talks to the device.
inline object *make_device(object *patcher, const char *host, qlong plugcontext = 1) {
    auto *device = static_cast<object *>(object_alloc(device_class(host)));
    auto *iface = static_cast<Interface *>(object_alloc(interface_class()));
    iface->plugcontext = plugcontext;
    iface->output = static_cast<Output *>(object_alloc(output_class()));
    iface->output->capacity = 1024;
    iface->output->events = new std::vector<param_automation_event>();
    iface->output->lock = new std::mutex();
    iface->buffer = static_cast<AudioBuffer *>(object_alloc(buffer_class()));
    object_obex_store(patcher, gensym("##plugdevice##"), device);
    object_obex_store(patcher, gensym("##pluginterface##"), iface);
    return device;
}

// The plug interface of a device made above.
inline Interface *interface_of(object *patcher) {
    void *found = nullptr;
    object_obex_lookup(patcher, gensym("##pluginterface##"), &found);
    return static_cast<Interface *>(found);
}

struct Remote {
    object ob;
    void *obex;
    qlong lastindex;
    const char *name;
};
inline void remote_index(Remote *x, qlong index) {
    log().heard.push_back(std::string(x->name) + " index " + std::to_string(index));
}
inline void remote_relink(Remote *x) { log().heard.push_back(std::string(x->name) + " relink"); }
inline qorclass *remote_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("live.remote~", nullptr, nullptr, sizeof(Remote), nullptr, 0);
        class_obexoffset_set(k, offsetof(Remote, obex));
        class_addattr(k, attr_offset_new(gensym("lastindex"), gensym("long"), 0, nullptr,
                                         nullptr, offsetof(Remote, lastindex)));
        class_addmethod(k, reinterpret_cast<method>(remote_index), "index", ATOM_LONG, 0);
        class_addmethod(k, reinterpret_cast<method>(remote_relink), "relink", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A remote in `patcher`, registered with the hub holder's remote table.
inline Remote *make_remote(object *holder, object *patcher, const char *name, qlong lastindex) {
    auto *x = static_cast<Remote *>(object_alloc(remote_class()));
    x->lastindex = lastindex;
    x->name = name;
    object_obex_store(x, gensym("#P"), patcher);
    void *found = nullptr;
    hashtab *table = nullptr;
    if (object_obex_lookup(holder, gensym("_remote_hash"), &found) == QERR_NONE && found) {
        table = static_cast<hashtab *>(found);
    } else {
        table = hashtab_new(0);
        hashtab_flags(table, HASHTAB_REFERENCE);
        object_obex_store(holder, gensym("_remote_hash"), table);
    }
    hashtab_store(table, gensym(name), x);
    return x;
}
inline void free_remote(object *holder, Remote *x) {
    void *found = nullptr;
    if (object_obex_lookup(holder, gensym("_remote_hash"), &found) == QERR_NONE && found)
        hashtab_chuckkey(static_cast<hashtab *>(found), gensym(x->name));
    object_free(x);
}

} // namespace qor::test::host
