/*
** runtime/ipc/namedpipe_wrapper.cpp
** The named-pipe object: one JUCE named pipe, always under the per-user
** private folder, so no other local user can open, replace or listen on
** it.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "runtime/ipc/ipc_internal.h"
#include "runtime/runtime_entries.h"
#include "qor/class.h"
#include "qor/namedpipewrapper.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_core/juce_core.h>

#include <climits>
#include <cstring>

namespace {

// Wraps one JUCE named pipe in a runtime object whose messages create, open, read, write and close
// it. A name goes through pipe_path first, which turns it into a path in the private folder or
// into an empty string that counts as failure. The JUCE object is made with the wrapper and lives
// as long as it does; opening and closing change only its state. Sizes and time-outs arrive as
// qlong and are narrowed for JUCE by clamp_int.
qorclass *wrapper_class = nullptr;

struct namedpipewrapper {
    object ob;
    // Owned, and set by wrapper_new before the object is handed out, so the messages use it
    // without a null check, also while the pipe is closed.
    juce::NamedPipe *pipe;
};

/* The pipe's full path, or empty for a name that is not one plain item or
   while there is no private folder. */
std::string pipe_path(const char *name) {
    // A slash anywhere is refused, so "a/b" and "../a" both fail, while "..a" is a plain item and
    // passes.
    if (!name || !*name || std::strchr(name, '/') || !std::strcmp(name, ".") ||
        !std::strcmp(name, ".."))
        return {};
    std::string folder = qor::remote_private_folder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

// Limits instead of casting: a time-out of 4294967295 becomes 2147483647, where a cast would give
// -1, which JUCE takes as waiting without end. A caller's own -1 passes through unchanged.
int clamp_int(qlong v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

void *wrapper_new() {
    auto *x = static_cast<namedpipewrapper *>(object_alloc(wrapper_class));
    if (!x)
        return nullptr;
    if (!qor::edge([x] { x->pipe = new juce::NamedPipe; })) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void wrapper_free(namedpipewrapper *x) {
    delete x->pipe; // closes it
    x->pipe = nullptr;
}

qerr create_pipe(namedpipewrapper *x, const char *name, qlong flags) {
    // Closed before the name is checked, so a refused name also leaves the wrapper without its
    // earlier pipe.
    x->pipe->close();
    std::string path = pipe_path(name);
    if (path.empty())
        return QERR_GENERIC;
    return qor::edge(qerr(QERR_GENERIC), [&] {
        // Only the NAMEDPIPE_FLAGS_MUSTNOTEXIST bit is looked at; without it, a pipe that already
        // exists under the name is accepted.
        return x->pipe->createNewPipe(path, (flags & NAMEDPIPE_FLAGS_MUSTNOTEXIST) != 0)
                   ? qerr(QERR_NONE)
                   : qerr(QERR_GENERIC);
    });
}

void *wrapper_createnewpipe(namedpipewrapper *x, const char *name) {
    return reinterpret_cast<void *>(create_pipe(x, name, 0));
}

void *wrapper_openexisting(namedpipewrapper *x, const char *name) {
    std::string path = pipe_path(name);
    // Unlike create_pipe, a refused name returns here with the current pipe untouched.
    if (path.empty())
        return reinterpret_cast<void *>(qlong(QERR_GENERIC));
    return reinterpret_cast<void *>(qor::edge(qerr(QERR_GENERIC), [&] {
        return x->pipe->openExisting(path) ? qerr(QERR_NONE) : qerr(QERR_GENERIC);
    }));
}

void *wrapper_isopen(namedpipewrapper *x) {
    return reinterpret_cast<void *>(qlong(x->pipe->isOpen() ? 1 : 0));
}

void *wrapper_close(namedpipewrapper *x) {
    x->pipe->close();
    return nullptr;
}

void *wrapper_write(namedpipewrapper *x, const void *data, qlong length, qlong timeout) {
    // Bad arguments count as 0 bytes written; in wrapper_read they give -1 instead.
    if (!data || length <= 0)
        return nullptr;
    return reinterpret_cast<void *>(
        qlong(x->pipe->write(data, clamp_int(length), clamp_int(timeout))));
}

void *wrapper_read(namedpipewrapper *x, void *buffer, qlong length, qlong timeout) {
    if (!buffer || length <= 0)
        return reinterpret_cast<void *>(qlong(-1));
    return reinterpret_cast<void *>(
        qlong(x->pipe->read(buffer, clamp_int(length), clamp_int(timeout))));
}

void *wrapper_readline(namedpipewrapper *x, char **text, qlong *length, qlong timeout) {
    if (!text || !length)
        return reinterpret_cast<void *>(qlong(QERR_GENERIC));
    *text = nullptr;
    *length = 0;
    // The time-out holds for each byte, not for the line: with 100 ms, a slow writer of ten bytes
    // can keep this call for about a second.
    const int wait = clamp_int(timeout);
    // A read that times out with nothing is not an end: only a closed pipe is.
    auto next = [x, wait](char &c) {
        if (x->pipe->read(&c, 1, wait) == 1)
            return 1;
        // Tells line_read apart the two ways of getting no byte: 0 for nothing yet, -1 for a
        // closed pipe.
        return x->pipe->isOpen() ? 0 : -1;
    };
    return reinterpret_cast<void *>(qor::edge(qerr(QERR_GENERIC), [&] {
        return qor::line_read(next, text, length);
    }));
}

} // namespace

namespace qor {

void namedpipewrapper_initclass() {
    qorclass *c = class_new("namedpipewrapper", as_method(wrapper_new), as_method(wrapper_free),
                            sizeof(namedpipewrapper), nullptr, 0);
    class_addmethod(c, as_method(wrapper_createnewpipe), "createnewpipe", ATOM_CANT, 0);
    class_addmethod(c, as_method(wrapper_openexisting), "openexisting", ATOM_CANT, 0);
    class_addmethod(c, as_method(wrapper_isopen), "isopen", ATOM_CANT, 0);
    class_addmethod(c, as_method(wrapper_close), "close", ATOM_CANT, 0);
    class_addmethod(c, as_method(wrapper_write), "write", ATOM_CANT, 0);
    class_addmethod(c, as_method(wrapper_read), "read", ATOM_CANT, 0);
    class_addmethod(c, as_method(wrapper_readline), "readline", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    wrapper_class = c;
}

} // namespace qor

qerr namedpipewrapper_createnewpipe_flags(object *wrapper, const char *name, qlong flags) {
    // A compare result of 0 means another class. The check must come before the cast, which works
    // because the object header is the struct's first member.
    if (!wrapper || object_classname_compare(wrapper, gensym("namedpipewrapper")) == 0)
        return QERR_GENERIC;
    return create_pipe(reinterpret_cast<namedpipewrapper *>(wrapper), name, flags);
}
