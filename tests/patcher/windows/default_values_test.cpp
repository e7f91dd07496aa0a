// A changed object default reaching a patcher and its boxes: only objects
// of the change's class whose attribute names a default, and only while
// they still hold the old value, take the new one; a patcher with its own
// defaults lets them decide the values they define.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/windows/patcher_windows.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Sends changed defaults to boxes and patchers and checks who takes the new value. Two box classes
// with the same attributes stand for the class a change names and for another one, and Store
// objects stand for the senders of changes. A Change holds the record with the old and new values;
// it goes straight to a box, to a patcher, or out as a store's notice to an attached patcher. A
// value of 3 in a box means that it still follows the default.
struct ShadeBox {
    jbox b;
    qlong shade;  // follows its class's default
    qlong plain;  // has none
    qlong pair[2];
};

// Makes a box class whose attributes differ in one respect: shade and pair name a default and
// plain does not. Both test classes come from here, so just their names set them apart.
qorclass *shadebox_class(const char *name) {
    qorclass *k = class_new(name, nullptr, M(jbox_free), sizeof(ShadeBox), nullptr, 0);
    jbox_initclass(k, 0);
    class_addattr(k, attr_offset_new(gensym("shade"), gensym("long"), 0, nullptr, nullptr,
                                     offsetof(ShadeBox, shade)));
    // The "defaultname" property is what makes shade follow a default; plain below goes without it
    // and must stay as it is.
    class_attr_addattr_parse(k, gensym("shade"), gensym("defaultname"), gensym("long"), 0, "3");
    class_addattr(k, attr_offset_new(gensym("plain"), gensym("long"), 0, nullptr, nullptr,
                                     offsetof(ShadeBox, plain)));
    class_addattr(k, attr_offset_array_new(gensym("pair"), gensym("long"), 2, 0, nullptr,
                                           nullptr, 0, offsetof(ShadeBox, pair)));
    class_attr_addattr_parse(k, gensym("pair"), gensym("defaultname"), gensym("long"), 0, "1 2");
    return k;
}

qorclass *shadebox() {
    // The class is made on first use and then shared, so the tests do not register the same name
    // twice.
    static qorclass *c = shadebox_class("default_values_test_box");
    return c;
}
qorclass *otherbox() {
    static qorclass *c = shadebox_class("default_values_test_other");
    return c;
}

// A defaults store: any object that can carry attributes of its own.
struct Store {
    object ob;
    void *obex;
};

qorclass *store_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("default_values_test_store", nullptr, nullptr, sizeof(Store),
                                nullptr, 0);
        // Gives objects of this class a place for attributes of their own, which the last test
        // uses to define a default in a store.
        class_obexoffset_set(k, offsetof(Store, obex));
        return k;
    }();
    return c;
}

// Owns the atoms that its record points to. The record is good for as long as the Change lives,
// and a copied Change would still point into the vectors of the first.
struct Change {
    std::vector<atom> old_value, new_value;
    t_defaultchange record{};
    Change(const char *cls, const char *attr, std::vector<qlong> from, std::vector<qlong> to,
           object *store = nullptr) {
        for (qlong v : from)
            atom_setlong(&old_value.emplace_back(), v);
        for (qlong v : to)
            atom_setlong(&new_value.emplace_back(), v);
        // Filled after both vectors are complete, because growing them may move their atoms. The
        // order is store, old count and atoms, attribute, class, new count and atoms, and last the
        // name of the default, such as "default_values_test_box_shade".
        record = {store,
                  qlong(old_value.size()),
                  old_value.data(),
                  gensym(attr),
                  gensym(cls),
                  qlong(new_value.size()),
                  new_value.data(),
                  gensym((std::string(cls) + "_" + attr).c_str())};
    }
};

class DefaultValues : public PatcherTest {
protected:
    void TearDown() override {
        // Stores made through store() belong to the fixture and are freed here, before the base
        // class tears down.
        for (object *s : stores_)
            object_free(s);
        PatcherTest::TearDown();
    }
    // Adds a box of class c whose shade and plain both hold the given value and whose pair holds 1
    // 2, the default set for it in the class.
    ShadeBox *shade_box(object *p, qorclass *c, qlong shade) {
        auto *x = static_cast<ShadeBox *>(object_alloc(c));
        // jbox_new is not handed the patcher, so it is stored under "#P" beforehand.
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        x->shade = x->plain = shade;
        x->pair[0] = 1, x->pair[1] = 2;
        return x;
    }
    object *store() {
        auto *s = static_cast<object *>(object_alloc(store_class()));
        stores_.push_back(s);
        return s;
    }
    std::vector<object *> stores_;
};

// Runs one change per row against a new box. A change is applied when class, attribute, length and
// each atom of the old value agree; a row that breaks one of these expects the box untouched.
TEST_F(DefaultValues, ABoxFollowsOnlyADefaultItStillHolds) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    struct Case {
        const char *label;
        const char *cls;
        const char *attr;
        std::vector<qlong> from, to;
        qlong shade, plain, pair0, pair1; // the box afterwards
    } cases[] = {
        {"holds the old default", "default_values_test_box", "shade", {3}, {9}, 9, 3, 1, 2},
        {"the user changed it", "default_values_test_box", "shade", {4}, {9}, 3, 3, 1, 2},
        {"no default named", "default_values_test_box", "plain", {3}, {9}, 3, 3, 1, 2},
        {"another class", "default_values_test_other", "shade", {3}, {9}, 3, 3, 1, 2},
        {"an attribute it lacks", "default_values_test_box", "nothing", {3}, {9}, 3, 3, 1, 2},
        {"old value of another length", "default_values_test_box", "pair", {1}, {5}, 3, 3, 1, 2},
        {"old value differs in one atom", "default_values_test_box", "pair", {1, 3}, {5, 6},
         3, 3, 1, 2},
        {"a whole list", "default_values_test_box", "pair", {1, 2}, {5, 6}, 3, 3, 5, 6},
        {"an empty old value", "default_values_test_box", "shade", {}, {9}, 3, 3, 1, 2},
    };
    for (const Case &c : cases) {
        // Every row starts from shade 3, plain 3 and pair 1 2. The row for a user's change
        // therefore varies the old default, 4, instead of the box.
        ShadeBox *b = shade_box(p, shadebox(), 3);
        Change change(c.cls, c.attr, c.from, c.to);
        jpatcher_box_updatedefaultvalue(&change.record, &b->b.b_ob);
        EXPECT_EQ(b->shade, c.shade) << c.label;
        EXPECT_EQ(b->plain, c.plain) << c.label;
        EXPECT_EQ(b->pair[0], c.pair0) << c.label;
        EXPECT_EQ(b->pair[1], c.pair1) << c.label;
    }
    // Nothing to apply, or nothing to apply it to.
    ShadeBox *b = shade_box(p, shadebox(), 3);
    jpatcher_box_updatedefaultvalue(nullptr, &b->b.b_ob);
    Change change("default_values_test_box", "shade", {3}, {9});
    jpatcher_box_updatedefaultvalue(&change.record, nullptr);
    // The old count is still 1 here, so the missing atoms themselves have to stop the change.
    change.record.oldatoms = nullptr;
    jpatcher_box_updatedefaultvalue(&change.record, &b->b.b_ob);
    EXPECT_EQ(b->shade, 3);
}

TEST_F(DefaultValues, AStoresNoticeReachesThePatcherAndEveryBox) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    ShadeBox *following = shade_box(p, shadebox(), 3);
    ShadeBox *changed = shade_box(p, shadebox(), 7);
    ShadeBox *other = shade_box(p, otherbox(), 3);
    object *global = store();
    // Attaching the patcher to the store is what lets the notice below arrive; the boxes are not
    // attached and depend on the patcher to pass it on.
    ASSERT_EQ(object_attach_byptr_register(p, global, gensym("nobox")), QERR_NONE);

    Change shade("default_values_test_box", "shade", {3}, {9}, global);
    object_notify(global, gensym("defaultvaluechanged"), &shade.record);
    EXPECT_EQ(following->shade, 9);
    EXPECT_EQ(changed->shade, 7) << "a value the user set is kept";
    // It holds the old value 3 as well, but its class is not the one named in the change.
    EXPECT_EQ(other->shade, 3);

    // The patcher's own attribute follows a change for its class when it
    // names a default; "default_plcolor" has a default but no name.
    for (const char *attr : {"default_sigplcolor", "default_plcolor"}) {
        qlong n = 0;
        atom *before = nullptr;
        // Starting from 0 and null, the call allocates the array itself, so the atoms are copied
        // to a vector and the array is freed.
        ASSERT_EQ(object_attr_getvalueof(p, gensym(attr), &n, &before), QERR_NONE);
        ASSERT_EQ(n, 4);
        std::vector<atom> from(before, before + n), to(4);
        sysmem_freeptr(before);
        for (int i = 0; i < 4; ++i)
            atom_setfloat(&to[i], 0.25 * i);
        t_defaultchange record = {global, 4, from.data(), gensym(attr), gensym("jpatcher"),
                                  4, to.data(), gensym((std::string("jpatcher_") + attr).c_str())};
        object_notify(global, gensym("defaultvaluechanged"), &record);
        double now[4] = {};
        object_attr_getdouble_array(p, gensym(attr), 4, now);
        const bool follows = std::string(attr) == "default_sigplcolor";
        // Both attributes hold the old value in full, so the missing default name is what must
        // hold the second one back.
        EXPECT_EQ(now[1] == 0.25, follows) << attr;
    }
    // Undoes the attachment while both objects are still alive; the fixture frees the store later.
    object_detach_byptr(p, global);
}

// When a patcher has a store of its own, a change from elsewhere counts just for defaults which
// that store does not define.
TEST_F(DefaultValues, ThePatchersOwnDefaultsDecideTheValuesTheyDefine) {
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    object *global = store();
    // The patcher keeps its own store in its extension and frees it.
    auto *own = static_cast<object *>(object_alloc(store_class()));
    // Not made through store(), since the fixture would then free it a second time.
    object_obex_store(p, gensym("defaults"), own);
    // The own store defines shade and says nothing of pair, which gives the rows below one default
    // of either kind.
    object_addattr_format(own, gensym("default_values_test_box_shade"), gensym("long"), 0, "l",
                          qlong(3));
    struct Case {
        const char *label;
        object *sender;
        const char *attr;
        qlong after;
    } cases[] = {
        {"another store, a default the own store defines", global, "shade", 3},
        {"the own store itself", own, "shade", 9},
        {"another store, a default the own store lacks", global, "pair", 9},
        {"no store named", nullptr, "shade", 3},
    };
    for (const Case &c : cases) {
        ShadeBox *b = shade_box(p, shadebox(), 3);
        // Both attributes now start with 3 in the place that is checked, so one expected number
        // serves for either: 3 for kept, 9 for taken.
        b->pair[0] = 3;
        // For pair the old value is 3 2 and the new one 9 2; for shade they are 3 and 9. Either
        // way the box still holds the old default, so the sender alone decides.
        Change change("default_values_test_box", c.attr, std::string(c.attr) == "pair"
                                                             ? std::vector<qlong>{3, 2}
                                                             : std::vector<qlong>{3},
                      std::string(c.attr) == "pair" ? std::vector<qlong>{9, 2}
                                                    : std::vector<qlong>{9},
                      c.sender);
        // The patcher is called directly, which makes it possible to pass a null sender. That
        // counts as a sender other than the own store, so shade stays 3.
        jpatcher_defaultvaluechanged(p, c.sender, &change.record);
        EXPECT_EQ(std::string(c.attr) == "pair" ? b->pair[0] : b->shade, c.after) << c.label;
    }
}

} // namespace
