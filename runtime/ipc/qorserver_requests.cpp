/*
** runtime/ipc/qorserver_requests.cpp
** The remote-object server's requests ("qorservercontext") and its
** registration records ("serverobject"): creating, looking up, freeing,
** messaging and querying objects of this process for a peer, on the main
** thread. Every request is answered, failures with error -1, so a peer
** never waits for a response that will not come.
*/
#include "runtime/ipc/qorserver_internal.h"
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <string>
#include <vector>

namespace qor {

namespace {

// Each request arrives as a context whose message has already been read. qorservercontext_process
// matches its selector against the six request names and dispatches through the context's class to
// a handler, which does the work and sends its own response through context_answer. The handlers
// share the server's id map: object_new_typed and object_get add a record, object_free removes
// one, and the remaining three reach their object through object_of. The classes must be
// registered first, because contexts and records are allocated from the two pointers below.
qorclass *context_class = nullptr;
qorclass *record_class = nullptr;

/* An object the server gave an id: the object is whatever its name is
   bound to; owned objects were made for the peer and go with the record. */
struct ServerObject {
    object ob;
    // The object is reached through this symbol at each use, so an id follows whatever the name is
    // bound to now, and gives nothing once the binding is cleared.
    symbol *name;
    qlong id;
    // 1 for objects made by object_new_typed, 0 for those that object_get merely found by name.
    char owned;
};

void *record_new(symbol *name, qlong id, qlong owned) {
    auto *x = static_cast<ServerObject *>(object_alloc(record_class));
    if (!x)
        return nullptr;
    x->name = name;
    x->id = id;
    x->owned = owned ? 1 : 0;
    return x;
}

// A record that does not own its object goes away without touching the name or the object.
void record_free(ServerObject *x) {
    if (!x->owned || !x->name)
        return;
    object *target = x->name->thing;
    // The binding is cleared before the object is freed, so the name no longer leads to it while
    // it is being destroyed.
    x->name->thing = nullptr;
    if (target)
        object_free(target);
}

/* ---- The request ---- */

void context_free(QorServerContext *x) {
    // Also runs for a context that context_new could not finish, hence the null checks. After a
    // served request the message has been cleared already, and clearing it again finds it empty.
    remote_message_clear(x->message);
    if (x->connection)
        object_free(x->connection);
    if (x->free_element)
        qelem_free(x->free_element);
    delete x->answered;
    delete x->lock;
}

// The peer matches the response by name: a request object_get is answered as object_get_response.
// A failed write is only traced, since there is nobody left to tell.
void context_answer(QorServerContext *x, const char *selector, std::vector<atom> args,
                    qlong content_length = 0, const char *content = nullptr) {
    std::string name = std::string(selector) + "_response";
    if (remote_message_write(remote_connection_sink(x->connection), gensym(name.c_str()),
                             qlong(args.size()), args.data(), 0, content_length,
                             content) != QERR_NONE)
        remote_trace("qorservercontext: the response to %s could not be sent\n", selector);
}

atom long_atom(qlong v) {
    atom a;
    atom_setlong(&a, v);
    return a;
}

bool is_name(const atom *a) {
    return atom_gettype(a) == ATOM_SYM && atom_getsym(a) && *atom_getsym(a)->name;
}

// Gives null for an id that is not a long, an id without a record, a record whose name is unbound,
// and a request whose server has stopped.
object *object_of(QorServer *server, const atom *id) {
    if (!server || atom_gettype(id) != ATOM_LONG)
        return nullptr;
    auto found = server->objects->find(atom_getlong(id));
    auto *record = found == server->objects->end() ? nullptr
                                                   : reinterpret_cast<ServerObject *>(found->second);
    object *target = record && record->name ? record->name->thing : nullptr;
    if (!target)
        remote_trace("qorserver_getobjectfromid: NULL object: so=%p bound_symbol=%s\n",
                     static_cast<void *>(record),
                     record && record->name ? record->name->name : "");
    return target;
}

/* The record of a new id for the object bound to `name`; 0 or -1. */
qlong register_object(QorServer *server, symbol *name, bool owned) {
    // The id is used up even if registering fails below, which keeps ids from ever being handed
    // out twice.
    const qlong id = server->next_id++;
    object *record = static_cast<object *>(record_new(name, id, owned));
    if (!record)
        return 0;
    if (!edge([&] { (*server->objects)[id] = record; })) {
        // Ownership is taken away first, so that freeing the record leaves the object and its
        // binding to the caller. Otherwise request_new_typed, which frees the object when it gets
        // 0 back, would free it a second time.
        static_cast<ServerObject *>(static_cast<void *>(record))->owned = 0;
        object_free(record);
        return 0;
    }
    return id;
}

object *make_object(symbol *name_space, symbol *classname, qlong argc, atom *argv) {
    object *made = static_cast<object *>(object_new_typed(name_space, classname, argc, argv));
    if (made)
        return made;
    // A class of the audio extension exists only once the extension is in.
    cpost("loading audio lib!");
    // While "dsp" is bound to nothing, a throwaway cycle~ is made and freed for its side effect of
    // bringing the extension in. The original class is then tried once more, whatever made the
    // first attempt fail.
    if (!gensym("dsp")->thing && class_findbyname(gensym("box"), gensym("cycle~"))) {
        if (object *probe = static_cast<object *>(
                object_new_typed(gensym("box"), gensym("cycle~"), 0, nullptr)))
            object_free(probe);
    }
    return static_cast<object *>(object_new_typed(name_space, classname, argc, argv));
}

// The arguments are name space, class name, then the constructor's own. With box, cycle~ and 440,
// argc is 3, so the constructor gets one argument, starting at argv + 2. The answer is 0 and the
// new id, or -1 and 0.
qerr request_new_typed(QorServerContext *x, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong error = -1, id = 0;
    if (x->server && argc >= 2 && is_name(argv) && is_name(argv + 1)) {
        if (object *made = make_object(atom_getsym(argv), atom_getsym(argv + 1), argc - 2,
                                       argv + 2)) {
            // Records find their object by name, so a new object is bound to a fresh symbol that
            // nothing else uses.
            symbol *name = symbol_unique();
            name->thing = made;
            id = register_object(x->server, name, true);
            if (id)
                error = 0;
            else {
                // No record was made, so the binding and the object are undone here.
                name->thing = nullptr;
                object_free(made);
            }
        }
    }
    context_answer(x, "object_new_typed", {long_atom(error), long_atom(id)});
    atom_setlong(rv, error);
    return qerr(error);
}

qerr request_get(QorServerContext *x, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong error = -1, id = 0;
    // The name must be bound to an object at this moment. Every successful call makes a new
    // record, so asking twice for one name gives two ids, each to be freed on its own.
    if (x->server && argc >= 1 && is_name(argv) && atom_getsym(argv)->thing) {
        id = register_object(x->server, atom_getsym(argv), false);
        error = id ? 0 : -1;
    }
    context_answer(x, "object_get", {long_atom(error), long_atom(id)});
    atom_setlong(rv, error);
    return qerr(error);
}

qerr request_free(QorServerContext *x, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong error = -1;
    if (x->server && argc >= 1 && atom_gettype(argv) == ATOM_LONG) {
        // The map is searched directly instead of through object_of, so a record whose object is
        // already gone can still be released.
        auto found = x->server->objects->find(atom_getlong(argv));
        if (found != x->server->objects->end()) {
            object *record = found->second;
            // The entry leaves the map before the record is freed, so anything that runs during
            // the freeing can no longer find the id.
            x->server->objects->erase(found);
            object_free(record);
            error = 0;
        }
    }
    context_answer(x, "object_free", {long_atom(error)});
    atom_setlong(rv, error);
    return qerr(error);
}

/* An object result crosses as its bytes and its class name; the object
   itself stays here, and is freed. */
qerr request_method_typed(QorServerContext *x, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong error = -1;
    atom result = long_atom(0);
    handle bytes = nullptr;
    // The first argument is the id, the second the selector; whatever follows is passed on to the
    // method.
    object *target = argc >= 2 ? object_of(x->server, argv) : nullptr;
    if (target && atom_gettype(argv + 1) == ATOM_SYM) {
        atom answer{};
        // The method may stop the server, which sets x->server to null. From here on only the
        // connection is used, so the answer can still be sent.
        error = object_method_typed(target, atom_getsym(argv + 1), argc - 2, argv + 2, &answer);
        if (atom_gettype(&answer) == ATOM_OBJ && atom_getobj(&answer)) {
            auto *made = static_cast<object *>(atom_getobj(&answer));
            if (my_object_getmethod(made, gensym("serializeblob"))) {
                // The class name takes the result's place among the arguments and the bytes travel
                // as content. The peer uses the name to choose the class it builds the object
                // from.
                atom_setsym(&result, object_classname(made));
                object_method(made, gensym("serializeblob"), &bytes);
            } else {
                cpost("qorservercontext_object_method_typed: object atom but no serializeblob\n");
            }
            // The receiver itself is still the peer's to use.
            if (made != target)
                object_free(made);
        } else if (atom_gettype(&answer) != ATOM_NONE) {
            // A plain value goes back as it is. A method that returned nothing leaves the 0 set at
            // the top.
            result = answer;
        }
    }
    const qlong length = bytes ? sysmem_handlesize(bytes) : 0;
    // The content pointer leads into the handle, so the handle may be freed only after the answer
    // is written.
    context_answer(x, "object_method_typed", {long_atom(error), result}, length,
                   bytes ? *bytes : nullptr);
    if (bytes)
        sysmem_freehandle(bytes);
    atom_setlong(rv, error);
    return qerr(error);
}

qerr request_attr_setvalueof(QorServerContext *x, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong error = -1;
    // The arguments are id, attribute name, then the values: with 7, size, 10 and 20, argc is 4
    // and two values are set.
    object *target = argc >= 2 ? object_of(x->server, argv) : nullptr;
    if (target && is_name(argv + 1))
        error = object_attr_setvalueof(target, atom_getsym(argv + 1), argc - 2, argv + 2);
    context_answer(x, "object_attr_setvalueof", {long_atom(error)});
    atom_setlong(rv, error);
    return qerr(error);
}

qerr request_attr_getvalueof(QorServerContext *x, symbol *, qlong argc, atom *argv, atom *rv) {
    qlong error = -1;
    // The status always comes first and the values follow it, so 10 and 20 read without error are
    // answered as 0 10 20. The -1 stands if the object or the attribute name is missing.
    std::vector<atom> answer{long_atom(-1)};
    object *target = argc >= 2 ? object_of(x->server, argv) : nullptr;
    if (target && is_name(argv + 1)) {
        qlong count = 0;
        atom *values = nullptr;
        error = object_attr_getvalueof(target, atom_getsym(argv + 1), &count, &values);
        answer[0] = long_atom(error);
        // If the values cannot be added, the answer shrinks to its status alone; the attribute's
        // buffer is freed either way.
        if (values && !edge([&] { answer.insert(answer.end(), values, values + count); }))
            answer.resize(1);
        sysmem_freeptr(values);
    }
    context_answer(x, "object_attr_getvalueof", answer);
    atom_setlong(rv, error);
    return qerr(error);
}

// On success the context owns the connection and context_free releases it; on failure it stays
// with the caller.
void *context_new(QorServer *server, object *connection) {
    auto *x = static_cast<QorServerContext *>(object_alloc(context_class));
    if (!x)
        return nullptr;
    x->server = server;
    // The fields are filled in before anything below can fail, because object_free on a half-made
    // context reads them.
    x->connection = connection;
    x->message = RemoteMessage{};
    x->lock = nullptr;
    x->answered = nullptr;
    x->done = false;
    x->abandoned = false;
    x->free_element = qelem_new(x, [](void *owner) { object_free(owner); });
    bool made = edge([x] {
        x->lock = new std::mutex;
        x->answered = new std::condition_variable;
    });
    if (!made || !x->free_element) {
        x->connection = nullptr; // the caller still has it
        object_free(x);
        return nullptr;
    }
    return x;
}

} // namespace

// Calls the constructor directly with typed pointers. Null means failure, and the connection is
// then still the caller's to free.
QorServerContext *qorservercontext_new(QorServer *server, object *connection) {
    return static_cast<QorServerContext *>(context_new(server, connection));
}

void qorservercontext_abandon(QorServerContext *context) {
    std::lock_guard<std::mutex> hold(*context->lock);
    // Whatever the request still does, it does without the stopped server.
    context->server = nullptr;
    // Set under the context's lock, where qorserver_serviceconnections reads it after serving: an
    // abandoned context is freed there instead of being marked done for its thread.
    context->abandoned = true;
    context->answered->notify_all();
}

void qorservercontext_process(QorServerContext *context) {
    RemoteMessage &m = context->message;
    // A message without a selector is treated as the empty name, which matches no request and so
    // gets the error answer.
    symbol *selector = m.selector ? m.selector : gensym("");
    atom rv{};
    static const char *const requests[] = {"object_new_typed",       "object_get",
                                           "object_free",            "object_method_typed",
                                           "object_attr_setvalueof", "object_attr_getvalueof"};
    bool known = false;
    for (const char *name : requests)
        known = known || selector == gensym(name);
    // Only the six requests: the context's other methods ("free" among
    // them) are not the peer's to call.
    if (known)
        object_method_typed(context, selector, m.argc, m.argv, &rv);
    else
        context_answer(context, selector->name, {long_atom(-1)});
    // The arguments and content are released now, although the context lives on until its thread
    // or the main thread frees it. Content handed out by qorserver_getcontent is therefore valid
    // only while the request is served.
    remote_message_clear(m);
}

void qorservercontext_classes_init() {
    qorclass *c = class_new("qorservercontext", as_method(context_new), as_method(context_free),
                            sizeof(QorServerContext), nullptr, 0);
    if (c) {
        // ATOM_GIMMEBACK gives a handler the selector, the argument list and an atom for its
        // return value, which is the signature the six handlers share.
        class_addmethod(c, as_method(request_new_typed), "object_new_typed", ATOM_GIMMEBACK, 0);
        class_addmethod(c, as_method(request_get), "object_get", ATOM_GIMMEBACK, 0);
        class_addmethod(c, as_method(request_free), "object_free", ATOM_GIMMEBACK, 0);
        class_addmethod(c, as_method(request_method_typed), "object_method_typed", ATOM_GIMMEBACK,
                        0);
        class_addmethod(c, as_method(request_attr_setvalueof), "object_attr_setvalueof",
                        ATOM_GIMMEBACK, 0);
        class_addmethod(c, as_method(request_attr_getvalueof), "object_attr_getvalueof",
                        ATOM_GIMMEBACK, 0);
        class_register(gensym("nobox"), c);
        // Set only when the class could be made and registered.
        context_class = c;
    }
    qorclass *r = class_new("serverobject", as_method(record_new), as_method(record_free),
                            sizeof(ServerObject), nullptr, 0);
    if (r) {
        class_register(gensym("nobox"), r);
        record_class = r;
    }
}

} // namespace qor
