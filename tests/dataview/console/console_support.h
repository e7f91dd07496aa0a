// What the console tests share: the console made once, its queue drained
// through main-queue passes as the main thread would, a poster class that
// answers "postname" and "info", and a client that records notices.
#pragma once

#include "dataview/console/qorwindow.h"
#include "dataview/console/qorwindowcontroller.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qor::test {

struct Poster {
    object ob;
    symbol *postname;
    object *info_object;
    qlong info_value;
};

inline void poster_postname(Poster *x, symbol **name) { *name = x->postname; }
inline void poster_info(Poster *x, object **ob, qlong *value) {
    if (x->info_object)
        *ob = x->info_object;
    *value = x->info_value;
}

// A box-like class so that every poster keeps an extension, hence a serial.
inline qorclass *poster_class(const char *name, bool answers = true) {
    qorclass *c = class_findbyname(gensym("nobox"), gensym(name));
    if (c)
        return c;
    c = class_new(name, nullptr, nullptr, sizeof(Poster), nullptr, 0);
    if (answers) {
        class_addmethod(c, M(poster_postname), "postname", ATOM_CANT, 0);
        class_addmethod(c, M(poster_info), "info", ATOM_CANT, 0);
    }
    class_register(gensym("nobox"), c);
    return c;
}

inline Poster *make_poster(const char *classname = "console_poster", bool answers = true) {
    auto *x = static_cast<Poster *>(object_alloc(poster_class(classname, answers)));
    object_obex_enforce(x);
    return x;
}

// Records every notice the console sends it.
struct ConsoleListener {
    object ob;
    std::vector<std::pair<std::string, long>> *heard;
};
// "add" and "clear" point to two zero words; "qorwindow_updated" is a number.
inline void console_listener_notify(ConsoleListener *x, symbol *, symbol *msg, void *, void *data) {
    const std::string name = msg->name;
    long value = static_cast<long>(reinterpret_cast<intptr_t>(data));
    if (name == "add" || name == "clear")
        value = data ? static_cast<long *>(data)[0] + static_cast<long *>(data)[1] : -99;
    x->heard->emplace_back(name, value);
}
inline ConsoleListener *make_listener(std::vector<std::pair<std::string, long>> *heard) {
    static qorclass *c = [] {
        qorclass *k = class_new("console_listener", nullptr, nullptr, sizeof(ConsoleListener), nullptr, 0);
        class_addmethod(k, M(console_listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<ConsoleListener *>(object_alloc(c));
    x->heard = heard;
    return x;
}

// Main-queue and redraw passes until the console's queue is empty.
inline void drain_console() {
    qlong old = 0;
    sched_setqueuethrottle(1000000, &old);
    for (int i = 0; i < 1000; ++i) {
        sched_dequeue();
        sysqelem_dequeue();
        qorwindow *x = qorwindow_get();
        if (!x || x->state->queue->waiting() == 0) {
            sched_dequeue();
            break;
        }
    }
    sched_setqueuethrottle(old, nullptr);
}

inline size_t console_count(const std::string &text) {
    size_t n = 0;
    if (qorwindow *x = qorwindow_get())
        for (Postrow *row : x->state->rows)
            n += text == row->text;
    return n;
}

inline std::vector<std::string> console_texts() {
    std::vector<std::string> out;
    if (qorwindow *x = qorwindow_get())
        for (Postrow *row : x->state->rows)
            out.emplace_back(row->text);
    return out;
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        qorwindow_initclass();
        console = qorwindow_get();
        ASSERT_NE(console, nullptr);
        drain_console();
        qorwindow_clear(console);
    }
    void TearDown() override {
        drain_console();
        qorwindow_clear(console);
    }
    qorwindow *console = nullptr;
};

// The console window's place outlives the test that moves it, and the
// next window test in the process would open the console there: a test
// that moves it puts the place back however it ends.
struct ConsolePlaceKept {
    double rect[4];
    ConsolePlaceKept() { qorwindowcontroller_getrect(rect); }
    ~ConsolePlaceKept() { qorwindowcontroller_setrect(rect); }
    ConsolePlaceKept(const ConsolePlaceKept &) = delete;
    ConsolePlaceKept &operator=(const ConsolePlaceKept &) = delete;
};

} // namespace qor::test
