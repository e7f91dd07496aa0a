// The colour pop-up's widgets "sw2" ... "sw5", the program's own external
// objects, loaded through the loader as any external is, and what the
// pop-up relies on of them: the colour-info list handed on, the grid's
// cells, its stored cell, the variation row's transforms.
#include "loading_fixture.h"
#include "support/test_paths.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/boxtext.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the registered classes of four loaded widgets against a table of methods each must
// answer. The fixture loads a widget only while its class is still unknown, then makes a patcher
// and a listener object. A box built by widget() has that listener attached, so what the box
// announces ends up as lines of text in heard(). SetUp calls jpatcher_api_init before it makes the
// "jpatcher" object.
extern "C" void jpatcher_api_init(void);

namespace {

// Kept outside the fixture because listener_notify is a plain function with no fixture to reach.
// It outlives each test, so SetUp empties it.
std::vector<std::string> &heard() {
    static std::vector<std::string> log;
    return log;
}

struct Listener {
    object ob;
};
// For "colorstored" the data pointer is itself the number and must not be dereferenced.
// "attr_modified" is dropped. For other messages, data is null or an array of at least five atoms,
// whose fifth is logged: 0.5 there gives the name followed by "0.500000".
void *listener_notify(Listener *, symbol *, symbol *msg, void *, void *data) {
    if (msg == gensym("colorstored"))
        heard().push_back("colorstored " + std::to_string(reinterpret_cast<intptr_t>(data)));
    else if (msg != gensym("attr_modified"))
        heard().push_back(msg->name + std::string(" ") +
                          (data ? std::to_string(atom_getfloat(static_cast<atom *>(data) + 4)) : ""));
    return nullptr;
}

class ColorWidgets : public qor::test::WithFormats {
protected:
    void SetUp() override {
        WithFormats::SetUp();
        jpatcher_api_init();
        ASSERT_EQ(path_frompathname((std::string(QOR_COLORWIDGETS_DIR) + "/").c_str(), &path, nullptr), 0);
        for (const char *name : {"sw2", "sw3", "sw4", "sw5"}) {
            // A class registered by an earlier test in the same process is used again rather than
            // loaded twice.
            if (!class_findbyname(gensym("box"), gensym(name))) {
                ASSERT_EQ(external_load((std::string(name) + ".wqo").c_str(), path, gensym(name)), QERR_NONE) << name;
            }
            ASSERT_NE(class_findbyname(gensym("box"), gensym(name)), nullptr) << name;
        }
        patcher = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        if (!listener_class) {
            listener_class = class_new("colorwidgets_test_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
            // ATOM_CANT because the method takes raw pointers, not arguments that could be typed
            // in a message.
            class_addmethod(listener_class, qor::test::M(listener_notify), "notify", ATOM_CANT, 0);
            class_register(gensym("nobox"), listener_class);
        }
        listener = static_cast<object *>(object_alloc(listener_class));
        heard().clear();
    }
    void TearDown() override {
        // The boxes go first, while the patcher they were made in and the listener attached to
        // them still exist.
        for (object *box : made)
            object_free(box);
        object_free(listener);
        object_free(patcher);
        WithFormats::TearDown();
    }
    object *widget(const char *name) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym(name));
        atom r[4];
        // Gives the rectangle 0, 0, 100, 100.
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, i < 2 ? 0. : 100.);
        dictionary_appendatoms(d, gensym("patching_rect"), 4, r);
        // As the pop-up makes them: in a patcher, from the box dictionary.
        object *box = newobject_fromdictionary(patcher, d);
        // The dictionary is released whether or not a box came of it; a null box is neither
        // recorded nor listened to.
        object_free(d);
        if (box)
            made.push_back(box);
        if (box)
            object_attach_byptr_register(listener, box, gensym("box"));
        return box;
    }

    int16_t path = 0;
    std::vector<object *> made;
    object *patcher = nullptr;
    object *listener = nullptr;
    // Shared by the tests of the process, so the class is made and registered once.
    static inline qorclass *listener_class = nullptr;
};

// The same colour fills atoms 0 to 3 and 4 to 7, then come a symbol, a whole number and a float.
// So info_of(1, 0.5, 0, 1) gives 1 0.5 0 1 1 0.5 0 1 "mix with black" 0 0.0.
std::vector<atom> info_of(double r, double g, double b, double a) {
    std::vector<atom> v(11);
    for (int i = 0; i < 2; i++) {
        atom_setfloat(&v[4 * i], r);
        atom_setfloat(&v[4 * i + 1], g);
        atom_setfloat(&v[4 * i + 2], b);
        atom_setfloat(&v[4 * i + 3], a);
    }
    atom_setsym(&v[8], gensym("mix with black"));
    atom_setlong(&v[9], 0);
    atom_setfloat(&v[10], 0);
    return v;
}

// Their boxes in the pop-up's patcher are tried in
// tests/styles/colorpopup/colorpopup_widgets_window_test.cpp.
TEST_F(ColorWidgets, TheFourLoadAsExternalsWithWhatThePopUpAsksOfThem) {
    struct Row {
        const char *name;
        std::vector<const char *> methods;
    };
    const Row rows[] = {
        {"sw2", {"colorinfo", "mousedown", "mouseup", "paint"}},
        {"sw3", {"colorinfo", "mousedown", "mouseup", "paint"}},
        {"sw4", {"colorinfo", "gettransforms", "mousedown", "paint"}},
        {"sw5", {"colorinfo", "float", "int", "palette", "getcolorinfo", "mousedown", "paint"}},
    };
    for (const Row &r : rows) {
        qorclass *c = class_findbyname(gensym("box"), gensym(r.name));
        // A missing class ends the test, since the checks below need it; a missing method is only
        // noted, so one run lists them all.
        ASSERT_NE(c, nullptr) << r.name;
        for (const char *m : r.methods)
            EXPECT_NE(class_method(c, gensym(m)), nullptr) << r.name << " " << m;
        EXPECT_NE(class_attr_get(c, gensym("transform")), nullptr) << r.name;
        EXPECT_EQ(class_is_dictionary_constructor(c), 1) << r.name << " is made from its box dictionary";
    }
}

} // namespace
