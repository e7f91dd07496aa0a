#pragma once
// What the inspector's tests share: boxes of a test class made through
// their patcher, and an inspector box over chosen objects in a patcher of
// its own.
#include "../../patcher/controller/edit_fixture.h"

#include "dataview/inspector/jinspector.h"

#include <string>
#include <vector>

namespace qor::test {

class InspectorTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        jinspector_initclass();
    }
    // A box of the class, 40 by 20 at the origin.
    static object *box(object *p, const char *cls) {
        std::string text = std::string("@qorclass ") + cls + " @patching_rect 0 0 40 20";
        return box_from(p, dictionary_fromtext(text.c_str()));
    }
    static object *box_from(object *p, dictionary *inner) {
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        atom a = obj(&outer->d_ob), rv;
        atom_setobj(&rv, nullptr);
        object_method_typed(p, gensym("newobject"), 1, &a, &rv);
        object_free(outer);
        return static_cast<object *>(atom_getobj(&rv));
    }
    // An inspector box over the objects, in a patcher of its own.
    jinspector *inspector(std::vector<object *> objects, bool boxtarget = true) {
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("inspector"));
        std::vector<atom> atoms;
        for (object *o : objects)
            atoms.push_back(obj(o));
        // The objects are the patcher's: the dictionary only refers to them.
        dictionary_appendatoms_flags(d, gensym("inspectees"), qlong(atoms.size()), atoms.data(),
                                     DICTIONARY_ENTRY_REFERENCE);
        dictionary_appendlong(d, gensym("boxtarget"), boxtarget ? 1 : 0);
        if (!home_)
            home_ = patcher();
        return reinterpret_cast<jinspector *>(box_from(home_, d));
    }
    object *home_ = nullptr;
};

} // namespace qor::test
