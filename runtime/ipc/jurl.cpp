/*
** runtime/ipc/jurl.cpp
** "jurl": one HTTP request at a time, described by a dictionary; answered
** at once, or on a worker thread with the response sent to a receiver on
** the main thread. Only http and https are fetched, since the URLs come
** from documents and the transport speaks many other schemes.
*/
#include "core/classes/class_record.h"
#include "platform/system/juce_text.h"
#include "core/utilities/c_edge.h"
#include "runtime/ipc/connection_worker.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>
#include <cstring>

namespace qor {

namespace {

struct jurl {
    object ob;
    ConnectionWorker *worker;
};

qorclass *jurl_class = nullptr;

/* A value as text: a string's own text, else the atoms written plainly. */
juce::String dictionary_text(dictionary *d, symbol *key) {
    const char *s = nullptr;
    if (dictionary_entryisstring(d, key) && dictionary_getstring(d, key, &s) == QERR_NONE && s)
        return qor::juce_text(s);
    qlong count = 0;
    atom *atoms = nullptr;
    if (dictionary_getatoms(d, key, &count, &atoms) != QERR_NONE || count <= 0)
        return {};
    qlong size = 0;
    char *text = nullptr;
    juce::String out;
    if (atom_gettext(count, atoms, &size, &text, GETTEXT_NO_QUOTES | GETTEXT_NO_BACKSLASHES) ==
            QERR_NONE &&
        text) {
        out = qor::juce_text(text);
        sysmem_freeptr(text);
    }
    return out;
}

juce::URL with_params(juce::URL url, dictionary *params) {
    qlong count = 0;
    symbol **keys = nullptr;
    if (!params || dictionary_getkeys_ordered(params, &count, &keys) != QERR_NONE)
        return url;
    for (qlong i = 0; i < count; ++i)
        url = url.withParameter(qor::juce_text(keys[i]->name),
                                dictionary_text(params, keys[i]));
    if (keys)
        dictionary_freekeys(params, count, keys);
    return url;
}

/* The request the dictionary describes; false (after an error for x) when
   it names no URL or one that may not be fetched. */
bool describe(jurl *x, dictionary *d, UrlRequest &request) {
    symbol *url = nullptr;
    if (dictionary_getsym(d, gensym("url"), &url) != QERR_NONE || !url || !*url->name) {
        juce::String text = dictionary_text(d, gensym("url"));
        if (text.isEmpty()) {
            object_error(&x->ob, "dictionary: no url");
            return false;
        }
        url = gensym(text.toRawUTF8());
    }
    request.url = juce::URL(qor::juce_text(url->name));
    if (!url_is_web(request.url)) {
        object_error(&x->ob, "url: only http and https can be fetched: %s", url->name);
        return false;
    }
    object *params = nullptr;
    if (dictionary_getdictionary(d, gensym("params"), &params) == QERR_NONE && params)
        request.url = with_params(request.url, reinterpret_cast<dictionary *>(params));
    if (dictionary_hasentry(d, gensym("postdata"))) {
        request.post = true;
        request.url = request.url.withPOSTData(dictionary_text(d, gensym("postdata")));
        request.mimetype = dictionary_text(d, gensym("postdatamimetype"));
        if (request.mimetype.isEmpty())
            request.mimetype = "application/json";
    }
    qlong timeout = 0;
    dictionary_getdeflong(d, gensym("timeout"), &timeout, 0);
    request.timeout_ms = int(juce::jlimit<qlong>(0, 0x7fffffff, timeout));
    return true;
}

void start(jurl *x, UrlRequest request, object *receiver, juce::String method) {
    if (x->worker) {
        if (object *old = x->worker->receiver())
            object_detach_byptr(x, old);
        delete x->worker;
        x->worker = nullptr;
    }
    x->worker = new ConnectionWorker(std::move(request), &x->ob, receiver, std::move(method));
    // Hear "free" from the receiver, so a response never reaches a freed one.
    object_attach_byptr_register(x, receiver, gensym("nobox"));
    x->worker->startThread();
}

char *fetch(const UrlRequest &request) {
    std::unique_ptr<juce::WebInputStream> stream = url_stream(request);
    if (!stream->connect(nullptr) || stream->isError())
        return nullptr;
    const juce::String body = stream->readEntireStreamAsString();
    if (body.isEmpty())
        return nullptr;
    const size_t bytes = body.getNumBytesAsUTF8() + 1;
    auto *copy = static_cast<char *>(sysmem_newptr(qlong(bytes)));
    if (copy)
        std::memcpy(copy, body.toRawUTF8(), bytes);
    return copy;
}

qerr request(jurl *x, dictionary *d, char **result) {
    if (x->worker && x->worker->busy()) {
        object_error(&x->ob, "url is busy");
        return QERR_GENERIC;
    }
    UrlRequest request;
    if (!describe(x, d, request))
        return QERR_GENERIC;
    object *receiver = nullptr;
    if (dictionary_getobject(d, gensym("receiver"), &receiver) == QERR_NONE && receiver) {
        start(x, std::move(request), receiver, dictionary_text(d, gensym("receiver_method")));
        return QERR_NONE;
    }
    if (result)
        *result = fetch(request);
    return QERR_NONE;
}

void *jurl_dictionary(jurl *x, dictionary *d, char **result) {
    if (result)
        *result = nullptr;
    if (!d)
        return reinterpret_cast<void *>(qlong(QERR_BADARG));
    return reinterpret_cast<void *>(
        edge(qerr(QERR_OUTOFMEM), [&] { return request(x, d, result); }));
}

void *jurl_notify(jurl *x, symbol *, symbol *message, void *sender, void *) {
    if (message == gensym("free") && x->worker && sender == x->worker->receiver())
        x->worker->forgetReceiver();
    return nullptr;
}

void *jurl_new() {
    auto *x = static_cast<jurl *>(object_alloc(jurl_class));
    if (!x)
        return nullptr;
    // A unique name is never taken, so registration keeps this object.
    void *registered = object_register(gensym("nobox"), symbol_unique(), x);
    assert(registered == x);
    (void)registered;
    return x;
}

void jurl_free(jurl *x) {
    if (!x->worker)
        return;
    if (object *receiver = x->worker->receiver())
        object_detach_byptr(x, receiver);
    // The destructor cancels the stream, so a slow server does not hold
    // the thread, and waits for it.
    edge([x] { delete x->worker; });
    x->worker = nullptr;
}

} // namespace

void jurl_initclass() {
    qorclass *c = class_new("jurl", as_method(jurl_new), as_method(jurl_free), sizeof(jurl),
                            nullptr, 0);
    class_addmethod(c, as_method(jurl_dictionary), "dictionary", ATOM_CANT, 0);
    class_addmethod(c, as_method(jurl_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    jurl_class = c;
}

} // namespace qor
