/*
** tests/parameters/record/record_fixture.h
** A parameter-enabled box class of the tests in a real patcher, with the
** parameter record the object-side interface would give it: the owner
** keeps one float (or atoms), notes every call of its value setter, and
** has the mirror attributes and a "valueof" attribute of its own that
** runs through the record's getter and setter and answers the live value.
*/
#pragma once

#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"
#include "patcher/patcher_fixture.h"
#include "support/object_box.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qor::test::record {

inline symbol *S(const char *s) { return gensym(s); }

struct Owner {
    object ob;
    void *obex;
    std::vector<atom> *value;
    std::vector<std::vector<atom>> *sets; // each call of the value setter
    qlong dummy;
    // What the owner does inside its own value setter, once.
    void (*inside_setter)(Owner *);
    bool own_text; // shows its value in its own words
};

// The owners' "valueof" attributes, by attribute: the property getters
// reach their owner through it.
inline std::map<object *, object *> &valueof_owners() {
    static std::map<object *, object *> m;
    return m;
}

inline qerr owner_getvalueof(Owner *x, qlong *argc, atom **argv) {
    char alloc = 0;
    const qlong n = static_cast<qlong>(x->value->size());
    if (atom_alloc_array(n ? n : 1, argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    for (qlong i = 0; i < n; i++)
        (*argv)[i] = (*x->value)[size_t(i)];
    *argc = n;
    return QERR_NONE;
}

inline qerr owner_setvalueof(Owner *x, qlong argc, atom *argv) {
    x->value->assign(argv, argv + argc);
    x->sets->emplace_back(argv, argv + argc);
    if (auto inside = x->inside_setter) {
        x->inside_setter = nullptr;
        inside(x);
    }
    return QERR_NONE;
}

// The owner's own change: a new float, announced to its parameter.
inline void owner_float(Owner *x, double f) {
    atom a;
    atom_setfloat(&a, f);
    x->value->assign(1, a);
    object_parameter_value_changed(&x->ob, 1);
}

// A display text of the owner's own when it asks for one, else the
// record's.
inline qerr owner_valuetostring(Owner *x, char *text, qlong size, double linear) {
    if (x->own_text)
        std::snprintf(text, static_cast<size_t>(size), "own %.1f", linear);
    else
        param_object_parameter_valuetostring(param_object_from_owner(&x->ob), text, size, linear);
    return QERR_NONE;
}

inline qerr liveval_property(object *valueof, object *, qlong *argc, atom **argv) {
    param_object *record = param_object_from_owner(valueof_owners()[valueof]);
    char alloc = 0;
    if (atom_alloc(argc, argv, &alloc) != QERR_NONE)
        return QERR_OUTOFMEM;
    atom_setfloat(*argv, record ? record->liveval : 0.0);
    *argc = 1;
    return QERR_NONE;
}

// The pairs the type rules switch: owner mirror, "valueof" property.
inline const std::vector<std::pair<const char *, const char *>> &enable_pairs() {
    static const std::vector<std::pair<const char *, const char *>> pairs = {
        {"_parameter_range", "parameter_range"},       {"_parameter_exponent", "parameter_exponent"},
        {"_parameter_steps", "parameter_steps"},       {"_parameter_speedlim", "parameter_speedlim"},
        {"_parameter_defer", "parameter_defer"},       {"_parameter_unitstyle", "parameter_unitstyle"},
        {"_parameter_units", "parameter_units"},       {"_parameter_info", "parameter_info"},
        {"_parameter_modmode", "parameter_modmode"},   {"_parameter_modrange", "parameter_modrange"},
        {"_parameter_enum_icons", "parameter_enum_icons"}, {"_parameter_invisible", "parameter_invisible"},
    };
    return pairs;
}

inline void *owner_new(symbol *, qlong, atom *);
inline void owner_free(Owner *x) {
    delete x->value;
    delete x->sets;
}

inline qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("param_test_owner", reinterpret_cast<method>(owner_new),
                                reinterpret_cast<method>(owner_free), sizeof(Owner), nullptr,
                                ATOM_GIMME, 0);
        class_obexoffset_set(k, offsetof(Owner, obex));
        class_addmethod(k, reinterpret_cast<method>(owner_getvalueof), "getvalueof", ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(owner_setvalueof), "setvalueof", ATOM_CANT, 0);
        class_addmethod(k, reinterpret_cast<method>(owner_float), "float", ATOM_FLOAT, 0);
        class_addmethod(k, reinterpret_cast<method>(owner_valuetostring), "valuetostring",
                        ATOM_CANT, 0);
        class_addattr(k, attr_offset_new(S("valueof"), S("atom"), 0,
                                         reinterpret_cast<method>(object_valueof_get),
                                         reinterpret_cast<method>(object_valueof_set), 0));
        for (const auto &[mirror, property] : enable_pairs())
            class_addattr(k, attr_offset_new(S(mirror), S("long"), 0, nullptr, nullptr,
                                             offsetof(Owner, dummy)));
        class_addattr(k, attr_offset_new(S("parameter_mappable"), S("long"), 0, nullptr, nullptr,
                                         offsetof(Owner, dummy)));
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

inline void *owner_new(symbol *, qlong, atom *) {
    auto *x = static_cast<Owner *>(object_alloc(owner_class()));
    x->value = new std::vector<atom>(1);
    atom_setfloat(x->value->data(), 0);
    x->sets = new std::vector<std::vector<atom>>();
    for (const auto &[mirror, property] : enable_pairs())
        object_attr_addattr_parse(x, S("valueof"), S(property), S("long"), 0, "0");
    object_attr_addattr(x, S("valueof"),
                        attribute_new(S("parameter_liveval"), S("float64"), 0,
                                      reinterpret_cast<method>(liveval_property), nullptr));
    valueof_owners()[object_attr_get(x, S("valueof"))] = &x->ob;
    return x;
}

// A client attached to an object for a scope, noting every notice it
// hears: the message and its data, in order.
struct Listener {
    object ob;
    std::vector<std::pair<symbol *, void *>> *heard;
};
inline void *listener_notify(Listener *x, symbol *, symbol *message, void *, void *data) {
    x->heard->emplace_back(message, data);
    return nullptr;
}
inline qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("param_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(listener_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}
class Listening {
public:
    explicit Listening(void *to)
        : to_(to), listener_(static_cast<Listener *>(object_alloc(listener_class()))) {
        listener_->heard = &heard_;
        attached_ = object_attach_byptr(listener_, to) == QERR_NONE;
    }
    ~Listening() {
        object_detach_byptr(listener_, to_);
        object_free(listener_);
    }
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;
    bool attached() const { return attached_; }
    // The data of each notice of that message.
    std::vector<void *> of(const char *message) const {
        std::vector<void *> data;
        for (const auto &[heard, d] : heard_)
            if (heard == S(message))
                data.push_back(d);
        return data;
    }

private:
    void *to_;
    Listener *listener_;
    bool attached_ = false;
    std::vector<std::pair<symbol *, void *>> heard_;
};

class RecordTest : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        owner_class();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override {
        for (param_object *r : records)
            object_free(r);
        PatcherTest::TearDown();
        for (object *s : schedulers)
            object_free(s);
    }

    // A scheduler freed after the patchers.
    scheduler *new_scheduler() {
        scheduler *s = scheduler_new();
        schedulers.push_back(reinterpret_cast<object *>(s));
        return s;
    }

    // A new owner in a box of the patcher with its record (unregistered
    // unless `registered`).
    param_object *make_record(bool registered = true) {
        object *box = make_object_box(p, "param_test_owner");
        EXPECT_NE(box, nullptr);
        owner = box ? reinterpret_cast<Owner *>(jbox_get_object(box)) : nullptr;
        if (!owner)
            return nullptr;
        param_object *x = param_object_new(&owner->ob);
        EXPECT_NE(x, nullptr);
        object_obex_store(owner, S("_parameter"), x);
        x->loaded = registered ? 1 : 0;
        records.push_back(x);
        return x;
    }

    static void set(param_object *x, const char *attr, const char *text) {
        ASSERT_EQ(object_attr_setparse(x, S(attr), text), QERR_NONE) << attr << " " << text;
    }
    static std::string get(param_object *x, const char *attr) {
        qlong argc = 0;
        atom *argv = nullptr;
        object_attr_getvalueof(x, S(attr), &argc, &argv);
        std::string text;
        for (qlong i = 0; i < argc; i++) {
            char word[64];
            if (argv[i].a_type == ATOM_LONG)
                std::snprintf(word, sizeof word, "%lld", static_cast<long long>(argv[i].a_w.w_long));
            else if (argv[i].a_type == ATOM_FLOAT)
                std::snprintf(word, sizeof word, "%g", argv[i].a_w.w_float);
            else if (argv[i].a_type == ATOM_SYM)
                std::snprintf(word, sizeof word, "%s", argv[i].a_w.w_sym->name);
            else
                std::snprintf(word, sizeof word, "?");
            text += (i ? " " : "") + std::string(word);
        }
        if (argv)
            sysmem_freeptr(argv);
        return text;
    }
    // The floats the owner's value setter was given, in order, and forgets them.
    std::vector<double> pushes() {
        std::vector<double> out;
        for (const auto &call : *owner->sets)
            out.push_back(call.empty() ? -999 : atom_getfloat(call.data()));
        owner->sets->clear();
        return out;
    }

    object *p = nullptr;
    Owner *owner = nullptr;
    std::vector<param_object *> records;
    std::vector<object *> schedulers;
};

} // namespace qor::test::record
