/*
** runtime/ipc/remote_object.cpp
** The client side of remote objects: the proxy ("remoteobject") that
** names a peer and an object id there, and the six calls, each one
** connection carrying one request and one response.
*/
#include "runtime/ipc/qorserver_internal.h"
#include "core/classes/class_record.h"
#include "runtime/runtime_entries.h"
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/remote.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

namespace qor {

namespace {

// A proxy holds a peer's URL and an object id there. The creating calls make a proxy, send the
// request and keep the id from the response; method and attribute calls send that id first,
// followed by the name and the caller's atoms. They all go through remote_exchange, which leaves
// the caller a response to clear, and answered then decides whether it can be used. The public
// functions at the end wrap this in edge, so that no C++ exception reaches their callers.
qorclass *proxy_class = nullptr;

struct RemoteObject {
    object ob;
    symbol *url;
    qlong id; // 0: none
};

/* One request to `url` and its response; -1 when no connection was made
   or the exchange failed. */
qerr remote_exchange(symbol *url, const char *selector, const std::vector<atom> &args, qlong flags,
                     qlong content_length, const char *content, RemoteMessage &response) {
    // Emptied before anything can fail, so callers may clear the response whatever the result.
    response = RemoteMessage{};
    // Bad content is refused before a connection is opened for it.
    if (content_length < 0 || (content_length > 0 && !content))
        return QERR_GENERIC;
    auto *connection = static_cast<object *>(object_new(gensym("nobox"), gensym("tcpconnection")));
    if (!connection)
        return QERR_GENERIC;
    qerr r = QERR_GENERIC;
    // "connect" returns zero on success.
    if (!object_method(connection, gensym("connect"), const_cast<char *>(url->name))) {
        remote_trace("remote_exchange: connected to %s\n", url->name);
        r = qorremote_sendmessage(connection, gensym(selector), qlong(args.size()), args.data(),
                                  flags, content_length, content);
        if (r == QERR_NONE)
            r = qorremote_readmessage(connection, response);
    } else {
        remote_trace("remote_exchange: cannot connect to %s\n", url->name);
    }
    // The connection goes after one exchange, successful or not. The response does not depend on
    // it, as its arguments and content are separate memory.
    object_free(connection);
    return r;
}

/* The response is the one asked for, with at least `least` arguments. */
bool answered(const RemoteMessage &m, const char *selector, qlong least) {
    // A response named after another request, or one too short, counts as no answer. Callers rely
    // on the count before they index into argv.
    return m.selector && std::string(m.selector->name) == std::string(selector) + "_response" &&
           m.argc >= least;
}

// The result to start from: the exchange's own error, or a generic one when the exchange worked.
// It stands unless a proper response replaces it with the peer's status.
qerr outcome(qerr read_error) { return read_error != QERR_NONE ? read_error : qerr(QERR_GENERIC); }

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

atom sym_atom(symbol *s) {
    atom a;
    // A null symbol travels as the empty name.
    atom_setsym(&a, s ? s : gensym(""));
    return a;
}

/* The request's words: those given first, then the caller's atoms. */
std::vector<atom> words(std::initializer_list<atom> first, qlong argc, const atom *argv) {
    // With id 3 and selector set given first and the caller's atom 10, the request's arguments are
    // 3 set 10.
    std::vector<atom> all(first);
    if (argc > 0 && argv)
        all.insert(all.end(), argv, argv + argc);
    return all;
}

void *proxy_new(symbol *url) {
    auto *x = static_cast<RemoteObject *>(object_alloc(proxy_class));
    if (!x)
        return nullptr;
    x->url = url;
    x->id = 0;
    return x;
}

// Tells the peer to drop the id and waits for the response, so freeing a proxy can block. Without
// an id nothing is sent.
void proxy_free(RemoteObject *x) {
    if (!x->id)
        return;
    // Declared outside the guarded call so that it is cleared even if that call fails part way;
    // the peer's answer is ignored.
    RemoteMessage response;
    edge([&] {
        remote_exchange(x->url, "object_free", {long_atom(x->id)}, 0, 0, nullptr, response);
    });
    remote_message_clear(response);
}

// After this the proxy no longer stands for anything: freeing it sends no request, and the peer
// keeps its record.
void *proxy_detach(RemoteObject *x) {
    x->id = 0;
    return nullptr;
}

// Callers pass any object, so the class name is compared before the cast; null or another class
// gives null.
RemoteObject *as_proxy(object *x) {
    return x && object_classname(x) == gensym("remoteobject") ? reinterpret_cast<RemoteObject *>(x)
                                                                : nullptr;
}

/* Makes a proxy and asks the peer for the id it stands for. */
object *proxy_for(const char *url, const char *selector, const std::vector<atom> &args, qlong flags,
                  qlong content_length, const char *content) {
    qorremote_init();
    auto *x = static_cast<RemoteObject *>(proxy_new(gensym(url)));
    if (!x)
        return nullptr;
    RemoteMessage response;
    const qerr r =
        remote_exchange(x->url, selector, args, flags, content_length, content, response);
    // Both a zero status and a nonzero id are needed. A server that fails answers -1 and 0, which
    // leaves the proxy without an id.
    if (r == QERR_NONE && answered(response, selector, 2) && atom_getlong(response.argv) == 0 &&
        atom_getlong(response.argv + 1) != 0)
        x->id = atom_getlong(response.argv + 1);
    remote_message_clear(response);
    if (!x->id) {
        // The id is still 0, so this frees the proxy without another trip to the peer.
        object_free(x);
        return nullptr;
    }
    return &x->ob;
}

/* An object the peer sent as bytes, made here again: only of a class that
   can take them. The result of "deserializeblob" is the call's. */
qerr result_object(const RemoteMessage &m, atom *result) {
    // The caller has checked that there are at least two arguments and some content: the second
    // argument names the class and the content holds the bytes.
    symbol *name = atom_gettype(m.argv + 1) == ATOM_SYM ? atom_getsym(m.argv + 1) : nullptr;
    // Without a class name there is nothing to build, so the peer's status is returned and the
    // result stays empty.
    if (!name || !*name->name)
        return atom_getlong(m.argv);
    qorclass *c = class_findbyname(gensym("nobox"), name);
    // class_method gives method_false when the class lacks the method. Checking first means that
    // no object of an unsuitable class is made just because the peer named it.
    if (!c || class_method(c, gensym("deserializeblob")) == method_false)
        return QERR_GENERIC;
    auto *made = static_cast<object *>(object_new(gensym("nobox"), name));
    if (!made)
        return QERR_GENERIC;
    const auto r = qerr(reinterpret_cast<qlong>(
        object_method(made, gensym("deserializeblob"), reinterpret_cast<void *>(m.content_length),
                      m.content)));
    // A nonzero result means the bytes were not accepted; the half-filled object is freed and the
    // error passed on.
    if (r) {
        object_free(made);
        return r;
    }
    // The new object now belongs to whoever receives the result.
    atom_setobj(result, made);
    return atom_getlong(m.argv);
}

qerr method_typed(object *proxy, symbol *selector, qlong argc, atom *argv, atom *result,
                  qlong flags, qlong content_length, const char *content) {
    // Emptied first, so the caller never finds an old value in it after a failure.
    if (result)
        *result = atom{};
    RemoteObject *x = as_proxy(proxy);
    if (!x || !x->id || !selector)
        return QERR_GENERIC;
    RemoteMessage response;
    const qerr r = remote_exchange(x->url, "object_method_typed",
                                   words({long_atom(x->id), sym_atom(selector)}, argc, argv), flags,
                                   content_length, content, response);
    qerr out = outcome(r);
    if (r == QERR_NONE && answered(response, "object_method_typed", 1)) {
        out = atom_getlong(response.argv);
        if (result && response.argc >= 2) {
            // Content marks an object result. Arguments 0 and 42 without content give the plain
            // value 42, while 0 and a class name with content give a newly made object.
            if (response.content_length > 0)
                out = result_object(response, result);
            else
                *result = response.argv[1];
        }
    }
    remote_message_clear(response);
    return out;
}

qerr attr_setvalueof(object *proxy, symbol *attribute, qlong argc, atom *argv, qlong flags,
                     qlong content_length, const char *content) {
    // Null, an object that is not a proxy, and a detached proxy are all refused before any
    // connection is made.
    RemoteObject *x = as_proxy(proxy);
    if (!x || !x->id || !attribute)
        return QERR_GENERIC;
    RemoteMessage response;
    const qerr r = remote_exchange(x->url, "object_attr_setvalueof",
                                   words({long_atom(x->id), sym_atom(attribute)}, argc, argv),
                                   flags, content_length, content, response);
    qerr out = outcome(r);
    if (r == QERR_NONE && answered(response, "object_attr_setvalueof", 1))
        out = atom_getlong(response.argv);
    remote_message_clear(response);
    return out;
}

qerr attr_getvalueof(object *proxy, symbol *attribute, qlong *argc, atom **argv, qlong flags,
                     qlong content_length, const char *content) {
    RemoteObject *x = as_proxy(proxy);
    if (!argc || !argv || !x || !x->id || !attribute)
        return QERR_GENERIC;
    *argc = 0;
    *argv = nullptr;
    RemoteMessage response;
    const qerr r =
        remote_exchange(x->url, "object_attr_getvalueof",
                        {long_atom(x->id), sym_atom(attribute)}, flags, content_length, content,
                        response);
    qerr out = outcome(r);
    if (r == QERR_NONE && answered(response, "object_attr_getvalueof", 1)) {
        out = atom_getlong(response.argv);
        // The first argument is the status. A response of 0 10 20 has argc 3, so two values are
        // handed over.
        const qlong count = response.argc - 1;
        if (count > 0) {
            *argv = static_cast<atom *>(sysmem_newptr(count * qlong(sizeof(atom))));
            if (*argv) {
                // The values are copied into memory that the caller must free, since the
                // response's own array goes with the clear below. The count is set only once the
                // copy exists, so after a failed allocation the caller sees 0 and null.
                atom_copy(count, response.argv + 1, *argv);
                *argc = count;
            } else {
                out = QERR_OUTOFMEM;
            }
        }
    }
    remote_message_clear(response);
    return out;
}

} // namespace

// Must run before the first proxy is made, as proxy_new allocates from proxy_class. "detach" is
// registered ATOM_CANT, so it can be called from code but not by a typed message.
void remoteobject_initclass() {
    qorclass *c = class_new("remoteobject", as_method(proxy_new), as_method(proxy_free),
                            sizeof(RemoteObject), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(proxy_detach), "detach", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    proxy_class = c;
}

} // namespace qor

using namespace qor;

// Returns a proxy the caller owns, or null on failure; freeing it also frees the object made at
// the peer. The flags travel in the header: a peer that is itself waiting in a remote read leaves
// a request with REMOTE_FLAGS_HOLDBACK queued until that read is over.
object *remote_object_new_typed_flags(const char *url, symbol *name_space, symbol *classname,
                                      qlong argc, atom *argv, qlong flags, qlong content_length,
                                      const char *content) {
    if (!url || !name_space || !classname)
        return nullptr;
    return edge(nullptr, [&] {
        return proxy_for(url, "object_new_typed",
                         words({sym_atom(name_space), sym_atom(classname)}, argc, argv), flags,
                         content_length, content);
    });
}

object *remote_object_new_typed(const char *url, symbol *name_space, symbol *classname, qlong argc,
                                atom *argv, qlong content_length, const char *content) {
    return remote_object_new_typed_flags(url, name_space, classname, argc, argv, 0, content_length,
                                         content);
}

// Stands for an object that already exists under this name at the peer. Freeing the proxy drops
// the peer's record but not the object itself.
object *remote_object_get_flags(const char *url, symbol *name, qlong flags, qlong content_length,
                                const char *content) {
    if (!url || !name)
        return nullptr;
    return edge(nullptr, [&] {
        return proxy_for(url, "object_get", {sym_atom(name)}, flags, content_length, content);
    });
}

object *remote_object_get(const char *url, symbol *name, qlong content_length,
                          const char *content) {
    return remote_object_get_flags(url, name, 0, content_length, content);
}

// Returns the peer's status, or an error of this side if the exchange or the rebuilding of an
// object failed. The result may be null when it is not wanted.
qerr remote_object_method_typed_flags(object *proxy, symbol *selector, qlong argc, atom *argv,
                                      atom *result, qlong flags, qlong content_length,
                                      const char *content) {
    return edge(qerr(QERR_GENERIC), [&] {
        return method_typed(proxy, selector, argc, argv, result, flags, content_length, content);
    });
}

qerr remote_object_method_typed(object *proxy, symbol *selector, qlong argc, atom *argv,
                                atom *result, qlong content_length, const char *content) {
    return remote_object_method_typed_flags(proxy, selector, argc, argv, result, 0, content_length,
                                            content);
}

qerr remote_object_attr_setvalueof_flags(object *proxy, symbol *attribute, qlong argc, atom *argv,
                                         qlong flags, qlong content_length, const char *content) {
    return edge(qerr(QERR_GENERIC), [&] {
        return attr_setvalueof(proxy, attribute, argc, argv, flags, content_length, content);
    });
}

qerr remote_object_attr_setvalueof(object *proxy, symbol *attribute, qlong argc, atom *argv,
                                   qlong content_length, const char *content) {
    return remote_object_attr_setvalueof_flags(proxy, attribute, argc, argv, 0, content_length,
                                               content);
}

// On success the caller frees the array in *argv with sysmem_freeptr. Both outputs are left
// untouched when the proxy or the attribute is refused.
qerr remote_object_attr_getvalueof_flags(object *proxy, symbol *attribute, qlong *argc, atom **argv,
                                         qlong flags, qlong content_length, const char *content) {
    return edge(qerr(QERR_GENERIC), [&] {
        return attr_getvalueof(proxy, attribute, argc, argv, flags, content_length, content);
    });
}

qerr remote_object_attr_getvalueof(object *proxy, symbol *attribute, qlong *argc, atom **argv,
                                   qlong content_length, const char *content) {
    return remote_object_attr_getvalueof_flags(proxy, attribute, argc, argv, 0, content_length,
                                               content);
}
