// What the interprocess tests share: running the JUCE message loop until
// something has happened, and a receiver object that records what the
// URL and connection classes send it.
#pragma once

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "support/window_settle.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <string>
#include <thread>

namespace qor::test {

// Runs what is queued now and whatever arrives within ms.
inline void pump_for(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    pump_until([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

// Records "response", "custom" (a jurl's answer) and "handlemessage" (an
// ipcwrapper's message).
struct IpcReceiver {
    object ob;
    int calls;
    std::string *selector;
    object *from;
    std::string *body;
    std::string *header; // the value of X-Test in the header table
    qlong status;
    void (*then)(void *) = nullptr; // run after each answer is recorded
    void *then_arg = nullptr;

    static void *answer(IpcReceiver *x, const char *selector, object *from, const char *body,
                        hashtab *headers, qlong status) {
        ++x->calls;
        *x->selector = selector;
        x->from = from;
        *x->body = body ? body : "";
        symbol *value = nullptr;
        x->header->clear();
        if (headers && hashtab_lookupsym(headers, gensym("X-Test"), &value) == QERR_NONE && value)
            *x->header = value->name;
        x->status = status;
        if (x->then)
            x->then(x->then_arg);
        return nullptr;
    }
    static void *response(IpcReceiver *x, object *j, const char *b, hashtab *h, qlong s) {
        return answer(x, "response", j, b, h, s);
    }
    static void *custom(IpcReceiver *x, object *j, const char *b, hashtab *h, qlong s) {
        return answer(x, "custom", j, b, h, s);
    }
    static void *handlemessage(IpcReceiver *x, object *wrapper, const char *bytes, qlong count) {
        ++x->calls;
        *x->selector = "handlemessage";
        x->from = wrapper;
        *x->body = std::string(bytes, size_t(count));
        return nullptr;
    }
    static void release(IpcReceiver *x) {
        delete x->selector;
        delete x->body;
        delete x->header;
    }

    static IpcReceiver *make() {
        static qorclass *c = [] {
            qorclass *k = class_new("ipc_test_receiver", nullptr, as_method(release),
                                    sizeof(IpcReceiver), nullptr, 0);
            class_addmethod(k, as_method(response), "response", ATOM_CANT, 0);
            class_addmethod(k, as_method(custom), "custom", ATOM_CANT, 0);
            class_addmethod(k, as_method(handlemessage), "handlemessage", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        auto *x = static_cast<IpcReceiver *>(object_alloc(c));
        x->selector = new std::string;
        x->body = new std::string;
        x->header = new std::string;
        x->then = nullptr;
        x->then_arg = nullptr;
        return x;
    }
};

} // namespace qor::test
