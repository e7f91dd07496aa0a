/*
** tests/objects/dictionary/dict_fixture.h
** "dict" boxes as a patch uses them: made from box text in a patcher,
** messages typed as into a message box reaching an inlet through a patch
** line, and recorders on every outlet noting what each sent.
*/
#pragma once

#include "objects/dictionary/dictobj_test_support.h"
#include "patcher/patcher_fixture.h"
#include "support/object_box.h"
#include "support/post_capture.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qor::test::dictionaries {

class DictFixture : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
        ASSERT_NE(p, nullptr);
    }

    object *make(const char *text) {
        object *box = make_object_box(p, text);
        object *x = box ? jbox_get_object(box) : nullptr;
        if (x)
            listeners.listen(x);
        return x;
    }

    // Words as a message box makes them: whole numbers as ints, numbers
    // with a point as floats, the rest as symbols.
    static std::vector<atom> words(const char *message) {
        qlong argc = 0;
        atom *parsed = nullptr;
        atom_setparse(&argc, &parsed, message);
        std::vector<atom> argv(parsed, parsed + argc);
        sysmem_freeptr(parsed);
        for (atom &a : argv)
            if (a.a_type == ATOM_SYM) {
                const char *w = a.a_w.w_sym->name;
                char *end = nullptr;
                const long long n = std::strtoll(w, &end, 10);
                if (end != w && *end == '\0') {
                    atom_setlong(&a, n);
                    continue;
                }
                const double v = std::strtod(w, &end);
                if (end != w && *end == '\0' && std::strchr(w, '.'))
                    atom_setfloat(&a, v);
            }
        return argv;
    }

    static void send(object *x, const char *message, qlong inlet = 0) {
        std::vector<atom> argv = words(message);
        ASSERT_FALSE(argv.empty()) << message;
        void *to = inlet == 0 ? static_cast<void *>(x) : inlet_nth(x, inlet);
        ASSERT_NE(to, nullptr);
        outlet *line = outlet_new(nullptr, nullptr);
        outlet_add(line, to);
        const atom &first = argv[0];
        if (first.a_type == ATOM_SYM && first.a_w.w_sym == gensym("bang") && argv.size() == 1)
            outlet_bang(line);
        else if (first.a_type == ATOM_SYM)
            outlet_anything(line, first.a_w.w_sym, qlong(argv.size()) - 1, argv.data() + 1);
        else
            outlet_list(line, gensym("list"), qlong(argv.size()), argv.data());
        outlet_delete(line);
    }

    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }

    object *p = nullptr;
    std::vector<std::string> heard;
    Listeners listeners{&heard};
};

using Log = std::vector<std::string>;

} // namespace qor::test::dictionaries
