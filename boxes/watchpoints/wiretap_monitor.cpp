/*
** boxes/watchpoints/wiretap_monitor.cpp
** A watchpoint's monitor, on the thread that sends through the watched
** connection: the last message, the count and the history written under
** the watchpoint's lock (the last message's block reused while its size
** stays, so a steady stream allocates nothing), the line and the window's
** row told, and the message printed when the watchpoint prints.
*/
#include "boxes/watchpoints/wiretap.h"
#include "boxes/watchpoints/wiretap_internal.h"

#include "patcher/controller/controller_hooks.h"
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/msgdebug.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct Syms {
    symbol *bang, *int_, *float_, *list, *dictionary, *attr_modified, *empty;
};
const Syms &syms() {
    static const Syms s = {gensym("bang"), gensym("int"), gensym("float"), gensym("list"),
                           gensym("dictionary"), gensym("attr_modified"), gensym("")};
    return s;
}

bool is_number(const atom *a) { return a->a_type == ATOM_LONG || a->a_type == ATOM_FLOAT; }

// How the message is kept: its atoms, after the selector when the
// selector is part of it.
struct Shape {
    atom head;     // the selector or "bang" as a symbol
    bool has_head; // head comes first
    qlong argc;    // then these of the message's atoms
};

Shape shape_of(symbol *s, qlong argc, const atom *argv) {
    const Syms &k = syms();
    Shape out{};
    if (s == k.bang) {
        atom_setsym(&out.head, k.bang);
        out.has_head = true;
        return out;
    }
    if ((s == k.int_ || s == k.float_) && argc >= 1) {
        out.argc = 1;
        return out;
    }
    if ((s == k.list || !s || s == k.empty) && argc >= 1 && is_number(argv)) {
        out.argc = argc;
        return out;
    }
    atom_setsym(&out.head, s ? s : k.empty);
    out.has_head = true;
    out.argc = argc;
    return out;
}

// JSON text of the dictionary registered under the name; empty when none.
std::string dictionary_json(symbol *name) {
    auto &hooks = qor::controller_hooks();
    if (!hooks.named_dictionary_retain)
        return {};
    dictionary *d = hooks.named_dictionary_retain(name);
    if (!d)
        return {};
    std::string out;
    if (object *writer = jsonwriter_new()) {
        handle h = nullptr;
        if (jsonwriter_writedictionary(writer, d) == QERR_NONE &&
            jsonwriter_getoutput(writer, &h) == QERR_NONE && h && *h)
            out.assign(*h, size_t(std::max<qlong>(0, sysmem_handlesize(h))));
        if (h)
            sysmem_freehandle(h);
        jsonwriter_free(writer);
    }
    if (hooks.named_dictionary_release)
        hooks.named_dictionary_release(d);
    // The writer's block may end with its terminator.
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return out;
}

std::string argument_text(symbol *s, qlong argc, atom *argv) {
    if (argc <= 0 || !argv)
        return {};
    if (s == syms().dictionary && argc == 1 && argv->a_type == ATOM_SYM)
        return dictionary_json(argv->a_w.w_sym);
    qlong size = 0;
    char *text = nullptr;
    if (atom_gettext(argc, argv, &size, &text, GETTEXT_NO_QUOTES) != QERR_NONE || !text)
        return {};
    std::string out(text);
    sysmem_freeptr(text);
    return out;
}

} // namespace

namespace qor {

void wiretap_post(t_wiretap *x, symbol *s, qlong argc, atom *argv) {
    const Syms &k = syms();
    const char *selector =
        !s || s == k.empty || s == k.int_ || s == k.float_ || s == k.list ? "" : s->name;
    symbol *dest = x->destination ? object_classname(x->destination) : k.empty;
    const std::string args = argument_text(s, argc, argv);
    std::string line = "(";
    line += str_tr("to");
    line += ' ';
    line += dest ? dest->name : "";
    line += ") ";
    line += selector;
    line += ' ';
    line += args;
    object_poststring(x, 4, POST_FLAGS_FORMATTED, line.c_str());
}

void wiretap_monitor(t_wiretap *x, symbol *s, qlong argc, atom *argv) {
    if (!msg_debug_enabled() || !x->lock)
        return;
    if (argc < 0 || (argc > 0 && !argv))
        argc = 0;
    const Shape shape = shape_of(s, argc, argv);
    const qlong n = shape.argc + (shape.has_head ? 1 : 0);
    // A block of a new size is made before the lock and the old one freed
    // after it: the window never waits on the allocator.
    atom *fresh = nullptr;
    atom *stale = nullptr;
    bool print = false;
    {
        std::unique_lock<std::mutex> hold(*x->lock, std::defer_lock);
        if (n != x->lastcount) {
            fresh = n ? static_cast<atom *>(sysmem_newptr(n * qlong(sizeof(atom)))) : nullptr;
            if (n && !fresh)
                return;
        }
        hold.lock();
        if (n != x->lastcount) {
            stale = x->lastatoms;
            x->lastatoms = fresh;
            x->lastcount = n;
            fresh = nullptr;
        }
        atom *to = x->lastatoms;
        if (shape.has_head)
            *to++ = shape.head;
        if (shape.argc)
            std::memcpy(to, argv, size_t(shape.argc) * sizeof(atom));
        x->count++;
        if (x->recording)
            for (qlong i = 0; i < n; ++i)
                history_appendatom(x->history, x->lastatoms + i);
        print = (x->flags & WIRETAP_FLAG_PRINT) != 0;
    }
    if (fresh)
        sysmem_freeptr(fresh);
    if (stale)
        sysmem_freeptr(stale);
    object_notify(x, syms().attr_modified, wiretap_lastmessage_attr());
    if (print)
        wiretap_post(x, s, argc, argv);
}

} // namespace qor
