// The application object's tests: the object made once by m_obj_init, a
// listener bound to a name that records what it hears, and sending the
// application a message with atoms.
#pragma once

#include "core/classes/class_record.h"
#include "runtime/application/application_hooks.h"
#include "runtime/application/application_record.h"
#include "runtime/startup/startup_internal.h"
#include "support/atom_builders.h"
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {

// Records each message as "selector atom atom ...".
struct ApplicationListener {
    object ob;
    std::vector<std::string> *heard;
};

inline std::string atom_text(const atom &a) {
    switch (atom_gettype(&a)) {
    case ATOM_LONG:
        return std::to_string(atom_getlong(&a));
    case ATOM_FLOAT: {
        char text[64];
        std::snprintf(text, sizeof text, "%g", atom_getfloat(&a));
        return text;
    }
    case ATOM_SYM:
        return atom_getsym(&a)->name;
    default:
        return "?";
    }
}

inline void *application_listener_anything(ApplicationListener *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + atom_text(argv[i]);
    x->heard->push_back(line);
    return nullptr;
}

inline qorclass *application_listener_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("application_test_listener", nullptr, nullptr, sizeof(ApplicationListener), nullptr, 0);
        class_addmethod(k, as_method(application_listener_anything), "anything", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

// A listener bound to `name` for the life of the scope.
class BoundListener {
public:
    explicit BoundListener(const char *name) : name_(gensym(name)) {
        x_ = static_cast<ApplicationListener *>(object_alloc(application_listener_class()));
        x_->heard = &heard;
        name_->thing = &x_->ob;
    }
    ~BoundListener() {
        name_->thing = nullptr;
        freeobject(&x_->ob);
    }
    BoundListener(const BoundListener &) = delete;
    BoundListener &operator=(const BoundListener &) = delete;

    symbol *name() const { return name_; }
    object *ob() const { return &x_->ob; }
    std::vector<std::string> heard;

private:
    symbol *name_;
    ApplicationListener *x_;
};

class ApplicationTest : public ::testing::Test {
protected:
    // Made before a derived fixture's members empty hook tables: the class
    // is made once per process, with the messages the hooks add, whichever
    // test runs first.
    ApplicationTest() {
        boot();
        app = application_object_init();
    }
    void SetUp() override { ASSERT_NE(app, nullptr); }

    // Sends the atoms as one message, as a document or start-up file does.
    void send(const char *selector, std::vector<atom> atoms = {}) {
        typedmess(app, gensym(selector), static_cast<int16_t>(atoms.size()), atoms.data());
    }

    ApplicationObject *record() const { return reinterpret_cast<ApplicationObject *>(app); }

    object *app = nullptr;
};

} // namespace qor::test
