// An owner's option laid out as the browser lays it out: a windowless
// patcher with a headless view, a stand-in browser that records what the
// option sends it, in order, and the boxes the option made there.
#pragma once

#include "objects/objects_entries.h"
#include "patcher/editing/patcher_editing.h"
#include "patcher/patcher_entries.h"
#include "support/headless_view.h"
#include "support/nobox_patcher.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::owners {

struct OptionBrowser {
    object ob;
    std::vector<std::string> *heard;
};

inline qorclass *option_browser_class() {
    static qorclass *c = [] {
        auto tabs = [](OptionBrowser *x) { x->heard->push_back("updatefiltertabs"); };
        auto query = [](OptionBrowser *x) { x->heard->push_back("sendquery"); };
        auto again = [](OptionBrowser *x) { x->heard->push_back("initquery"); };
        qorclass *k = class_new("owners_test_browser", nullptr, nullptr, sizeof(OptionBrowser), nullptr, 0);
        class_addmethod(k, as_method(+tabs), "updatefiltertabs", 0);
        class_addmethod(k, as_method(+query), "sendquery", 0);
        class_addmethod(k, as_method(+again), "initquery", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class OptionHarness {
protected:
    using layout_fn = void (*)(object *, object *, object *, object *, qrect *);

    // After the system is booted (and a theme installed, when the test
    // reads colours).
    void open_option_patcher() {
        jpatcher_api_init();
        comment_initclass();
        radiogroup_initclass();
        patcher = nobox_patcher(0, 0, 400, 300);
        ASSERT_NE(patcher, nullptr);
        view = headless_view(patcher);
        browser = static_cast<OptionBrowser *>(object_alloc(option_browser_class()));
        browser->heard = &heard;
    }
    // The owner is closed first, so that it drops its boxes.
    void close_option_patcher(object *owner) {
        object_method(owner, gensym("close"));
        object_free(patcher);
        object_free(browser);
    }
    // "option_layout" into the area (10, 200, 140, 28).
    void lay_out(object *owner) {
        qrect area{10, 200, 240, 28}; // as wide as the browser's option area
        reinterpret_cast<layout_fn>(object_getmethod(owner, gensym("option_layout")))(owner, &browser->ob,
                                                                                      patcher, view, &area);
    }
    object *box_of(const char *classname) {
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == gensym(classname))
                return b;
        return nullptr;
    }
    static qlong value(object *b) {
        qlong ac = 0;
        atom *av = nullptr;
        object_getvalueof(b, &ac, &av);
        const qlong v = ac ? atom_getlong(av) : -1;
        sysmem_freeptr(av);
        return v;
    }

    MessageThreadForTest gui;
    object *patcher = nullptr;
    object *view = nullptr;
    OptionBrowser *browser = nullptr;
    std::vector<std::string> heard;
};

} // namespace qor::test::owners
