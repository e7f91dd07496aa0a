// A second process for the remote-object tests: it loads libqor as a host
// does, runs a remote-object server on the port it is given and serves it
// from its main queue until told to quit. Its objects ("remote_peer_probe")
// answer sums of numbers, texts, objects that cannot cross, attribute queries and
// calls back into the test process.
//
//   remote_peer <port>
// prints "ready" once it listens; one probe is bound to "remote_peer_probe".
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/remote.h"
#include "qor/scheduler.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <csignal>
#include <string>
#include <sys/prctl.h>

namespace {

struct Probe {
    object ob;
    qlong level;
};

qorclass *probe_class = nullptr;
std::atomic<bool> quitting{false};
std::atomic<long> live{0};

void *probe_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Probe *>(object_alloc(probe_class));
    if (!x)
        return nullptr;
    x->level = argc > 0 ? atom_getlong(argv) : 0;
    ++live;
    return x;
}

void probe_free(Probe *) { --live; }

qerr probe_add(Probe *, symbol *, qlong argc, atom *argv, atom *rv) {
    double sum = 0;
    for (qlong i = 0; i < argc; ++i)
        if (atom_gettype(argv + i) != ATOM_SYM) // a quoted number stays a word
            sum += atom_getfloat(argv + i);
    atom_setfloat(rv, sum);
    return 0;
}

qerr probe_fail(Probe *, symbol *, qlong, atom *, atom *rv) {
    atom_setlong(rv, 0);
    return 7;
}

// The request's content, as text, made into a string that crosses back.
qerr probe_echo(Probe *, symbol *, qlong, atom *, atom *rv) {
    qlong length = 0;
    char *content = nullptr;
    if (qorserver_getcontent(&length, &content) != 0)
        return -1;
    std::string text(content, size_t(length));
    atom_setobj(rv, string_new(("echo:" + text).c_str()));
    return 0;
}

// An object with no way to cross.
qerr probe_opaque(Probe *, symbol *, qlong, atom *, atom *rv) {
    atom_setobj(rv, object_new_typed(gensym("nobox"), gensym("remote_peer_probe"), 0, nullptr));
    return 0;
}

qerr probe_live(Probe *, symbol *, qlong, atom *, atom *rv) {
    atom_setlong(rv, live.load());
    return 0;
}

// Calls "poke" on the object named in the caller's process while the
// caller still waits for this answer: (url, name, value).
qerr probe_callback(Probe *, symbol *, qlong argc, atom *argv, atom *rv) {
    if (argc < 3)
        return -1;
    object *back = remote_object_get(atom_getsym(argv)->name, atom_getsym(argv + 1), 0, nullptr);
    if (!back)
        return -2;
    atom answer{};
    qerr r = remote_object_method_typed(back, gensym("poke"), 1, argv + 2, &answer, 0, nullptr);
    object_method(back, gensym("detach"));
    object_free(back);
    atom_setlong(rv, r == 0 ? atom_getlong(&answer) : -100 + r);
    return r;
}

// The same call made from another thread with the given flags; this answer
// goes out while that call is still on its way: (url, name, value, flags).
qerr probe_callback_later(Probe *, symbol *, qlong argc, atom *argv, atom *rv) {
    if (argc < 4)
        return -1;
    std::string url = atom_getsym(argv)->name;
    symbol *name = atom_getsym(argv + 1);
    atom value = argv[2];
    qlong flags = atom_getlong(argv + 3);
    std::thread call([url, name, value, flags]() mutable {
        if (object *back = remote_object_get(url.c_str(), name, 0, nullptr)) {
            remote_object_method_typed_flags(back, gensym("poke"), 1, &value, nullptr, flags, 0,
                                             nullptr);
            object_method(back, gensym("detach"));
            object_free(back);
        }
    });
    if (!(flags & REMOTE_FLAGS_HOLDBACK)) {
        call.join(); // served while the caller waits, so this answer comes after
    } else {
        call.detach();
        // Long enough for the call to be waiting in the caller's server.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    atom_setlong(rv, 0);
    return 0;
}

// Asks the caller's application to stop the caller's server while the
// caller waits for this answer: (url).
qerr probe_stop_caller(Probe *, symbol *, qlong argc, atom *argv, atom *rv) {
    if (argc < 1)
        return -1;
    object *app = remote_object_get(atom_getsym(argv)->name, gensym("qor"), 0, nullptr);
    if (!app)
        return -2;
    qerr r = remote_object_method_typed(app, gensym("stopqorserver"), 0, nullptr, nullptr, 0, nullptr);
    object_method(app, gensym("detach"));
    object_free(app);
    atom_setlong(rv, r);
    return r;
}

qerr probe_quit(Probe *, symbol *, qlong, atom *, atom *rv) {
    quitting = true;
    atom_setlong(rv, 0);
    return 0;
}

template <class F> method M(F *fn) { return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn)); }

void make_probe_class() {
    qorclass *c = class_new("remote_peer_probe", M(probe_new), M(probe_free), sizeof(Probe), nullptr,
                            ATOM_GIMME, 0);
    const struct {
        const char *name;
        qerr (*fn)(Probe *, symbol *, qlong, atom *, atom *);
    } methods[] = {{"add", probe_add},           {"fail", probe_fail},
                   {"echo", probe_echo},         {"opaque", probe_opaque},
                   {"live", probe_live},         {"callback", probe_callback},
                   {"callback_later", probe_callback_later}, {"stop_caller", probe_stop_caller},
                   {"quit", probe_quit}};
    for (const auto &m : methods)
        class_addmethod(c, M(m.fn), m.name, ATOM_GIMMEBACK, 0);
    class_addattr(c, attr_offset_new(gensym("level"), gensym("long"), 0, nullptr, nullptr,
                                     qlong(offsetof(Probe, level))));
    class_register(gensym("nobox"), c);
    probe_class = c;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2)
        return 2;
    qor::test::boot();
    make_probe_class();
    gensym("remote_peer_probe")->thing =
        static_cast<object *>(object_new_typed(gensym("nobox"), gensym("remote_peer_probe"), 0, nullptr));
    object *server = qorserver_new();
    atom port;
    atom_setlong(&port, std::atol(argv[1]));
    if (!server || qorserver_start(server, nullptr, 1, &port) != 0)
        return 3;
    sched_dequeue(); // starts listening
    std::printf("ready\n");
    std::fflush(stdout);
    // Should the test die first, so do we.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    while (!quitting) {
        sched_dequeue();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sched_dequeue();
    object_free(server);
    return 0;
}
