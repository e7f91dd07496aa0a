/*
** tests/objects/chooser/chooser_fixture.h
** Chooser boxes in a patcher of no document, made from box dictionaries
** as a document makes them, with recorders on every outlet ("1:" is the
** index outlet, "6:" the dump outlet), messages as a message box types
** them, and the data view shown through a recording component.
*/
#pragma once

#include "objects/chooser/chooser.h"
#include "objects/dictionary/dict_fixture.h"
#include "tests/dataview/table/recording_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/boxtext.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test::chooser {

using qor::chooser::Chooser;
using dictionaries::Log;

class ChooserFixture : public dictionaries::DictFixture {
protected:
    void SetUp() override {
        DictFixture::SetUp();
        chooser_initclass();
    }

    // A chooser made from the box dictionary of attribute text.
    Chooser *chooser(const std::string &attributes = "") {
        dictionary *inner =
            dictionary_fromtext(("@qorclass chooser @patching_rect 10 10 120 200 " + attributes).c_str());
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        object *box = newobject_fromdictionary(p, outer);
        object_free(outer);
        auto *x = box ? reinterpret_cast<Chooser *>(jbox_get_object(box)) : nullptr;
        if (x)
            listeners.listen(&x->b.b_ob);
        return x;
    }

    // Atoms as a message box makes them, a lone "," a comma atom.
    static std::vector<atom> with_commas(const char *text) {
        std::vector<atom> argv = words(text);
        for (atom &a : argv)
            if (a.a_type == ATOM_SYM && a.a_w.w_sym == gensym(","))
                a.a_type = ATOM_COMMA;
        return argv;
    }

    static void set_items(Chooser *x, const char *text) {
        std::vector<atom> argv = with_commas(text);
        object_attr_setvalueof(x, gensym("items"), qlong(argv.size()), argv.data());
    }

    // The items as the data view asks for them, row by row.
    static std::vector<std::string> items(Chooser *x) {
        std::vector<std::string> out;
        for (qlong i = 0, n = qor::chooser::item_count(x); i < n; ++i) {
            std::string t;
            qor::chooser::item_text(x, i, t);
            out.push_back(t);
        }
        return out;
    }

    // An attribute's atoms as text, comma atoms as ",".
    static std::string attr_text(Chooser *x, const char *name) {
        qlong argc = 0;
        atom *argv = nullptr;
        object_attr_getvalueof(x, gensym(name), &argc, &argv);
        std::string s;
        for (qlong i = 0; i < argc; ++i)
            s += (i ? " " : "") +
                 (argv[i].a_type == ATOM_COMMA ? std::string(",") : dictionaries::atom_text(argv[i]));
        sysmem_freeptr(argv);
        return s;
    }

    // Made before the patcher goes, so the data views' components are
    // still there when the boxes free their data views.
    qor::test::RecordingComponents components;

    // What the main queue holds (the views' updates, redraws).
    static void run_deferred() {
        for (int i = 0; i < 3; ++i) {
            sched_dequeue();
            sysqelem_dequeue();
        }
    }
};

} // namespace qor::test::chooser
