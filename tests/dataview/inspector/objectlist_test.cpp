// Object lists over real patchers and boxes: order and membership, the
// attributes a selection shares, edits through the editing controller as
// one undoable step, instance attributes, pasting one attribute, and
// numbers that claim to be objects.
#include "../../patcher/controller/edit_fixture.h"

#include "dataview/inspector/objectlist.h"
#include "patcher/patchers/patchers_hooks.h"
#include "support/post_capture.h"

#include "qor/attrprops.h"
#include "qor/registry.h"

#include <cstddef>
#include <map>

namespace qor::test {
namespace {

// The jbox must stay the first member, because pb() and probebox_free treat a pointer to the box
// as a pointer to this struct. The six numbers after it are reached by offset through the
// attributes that probe_class adds.
struct ProbeBox {
    jbox b;
    qlong level;
    qlong serial;
    qlong hidden;
    qlong grad_amount;
    qlong grad_kind;
    qlong only;
};

// Declared ahead of its body because the two functions need each other: probe_class hands this
// constructor to class_new, and the constructor asks probe_class which class to allocate.
void *probebox_new(symbol *, qlong argc, atom *argv);
void probebox_free(ProbeBox *x) { jbox_free(&x->b); }

// Two box classes: "ol_probe" has every attribute, "ol_other" all but
// "only".
qorclass *probe_class(bool other) {
    // Builds one box class. Both classes share the struct and the constructor, so a pointer to
    // either kind can go through pb(); with_only decides only whether the "only" attribute is
    // registered.
    auto make = [](const char *name, bool with_only) {
        qorclass *k = class_new(name, M(probebox_new), M(probebox_free), sizeof(ProbeBox),
                                nullptr, ATOM_GIMME, 0);
        jbox_initclass(k, 0);
        // The constructor takes its box description as a single dictionary atom, and probebox_new
        // refuses any other argument list.
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        struct A {
            const char *name;
            size_t at;
        } attrs[] = {{"level", offsetof(ProbeBox, level)},
                     {"serial", offsetof(ProbeBox, serial)},
                     {"hidden", offsetof(ProbeBox, hidden)},
                     {"grad_amount", offsetof(ProbeBox, grad_amount)},
                     {"grad_kind", offsetof(ProbeBox, grad_kind)},
                     {"only", offsetof(ProbeBox, only)}};
        for (const A &a : attrs)
            if (with_only || std::string(a.name) != "only")
                class_addattr(k, attr_offset_new(gensym(a.name), gensym("long"), 0, nullptr,
                                                 nullptr, qlong(a.at)));
        // These two marks drive the selection tests: "serial" is unique, so it drops out once two
        // boxes are selected, while "hidden" is invisible and is missing even for one box.
        class_attr_addattr_parse(k, gensym("serial"), gensym("unique"), gensym("long"), 0, "1");
        class_attr_addattr_parse(k, gensym("hidden"), gensym("invisible"), gensym("long"), 0,
                                 "1");
        class_register(gensym("box"), k);
        return k;
    };
    // Function statics, so each class is made and registered once per process. The first call
    // makes both, whichever one it asks for.
    static qorclass *probe = make("ol_probe", true);
    static qorclass *others = make("ol_other", false);
    return other ? others : probe;
}

void *probebox_new(symbol *, qlong argc, atom *argv) {
    // argv is read only when there is exactly one argument. With no dictionary, or one without a
    // "qorclass" entry, the constructor gives up before it has allocated anything.
    auto *d = argc == 1 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    symbol *cls = nullptr;
    if (!d || dictionary_getsym(d, gensym("qorclass"), &cls) != QERR_NONE)
        return nullptr;
    // The class name in the dictionary picks the class; every name but "ol_other" gives an
    // "ol_probe".
    auto *x = static_cast<ProbeBox *>(object_alloc(probe_class(cls == gensym("ol_other"))));
    jbox_new(&x->b, 0, argc, argv);
    // The starting value the undo tests count on: after an undo, both boxes must read 1 again.
    x->level = 1;
    jbox_ready(&x->b);
    return x;
}

class ObjectList : public EditTest {
protected:
    // Makes a box in patcher p as a document would describe it: the text becomes a dictionary,
    // which is wrapped under the key "box" and sent with "newobject". The box that comes back
    // lives in the patcher, and the tests do not free it.
    object *probe(object *p, const char *cls = "ol_probe") {
        // Both classes have to be registered before "newobject" looks up the class named in the
        // text.
        probe_class(false);
        probe_class(true);
        std::string text = std::string("@qorclass ") + cls + " @patching_rect 0 0 40 20";
        dictionary *inner = dictionary_fromtext(text.c_str());
        dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, gensym("box"), &inner->d_ob);
        atom a = obj(&outer->d_ob), rv;
        object_method_typed(p, gensym("newobject"), 1, &a, &rv);
        // Only the outer dictionary is freed, because the inner one was handed to it by the
        // append.
        object_free(outer);
        return static_cast<object *>(atom_getobj(&rv));
    }
    static ProbeBox *pb(object *o) { return reinterpret_cast<ProbeBox *>(o); }
    static std::vector<std::string> names(qlong n, symbol **s) {
        std::vector<std::string> out;
        // A count of 0 or below gives an empty result without touching s, so a null array is fine
        // in that case.
        for (qlong i = 0; i < n; i++)
            out.push_back(s[i]->name);
        return out;
    }
    // Copies the whole array, so a comparison with the result checks order, length and duplicates
    // together.
    static std::vector<object *> entries(objectlist *x) {
        return std::vector<object *>(x->objects, x->objects + x->count);
    }
};

TEST_F(ObjectList, OrderCountsForSameButNotForMatch) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p), *c = probe(p);
    object *ab[] = {a, b}, *ba[] = {b, a}, *ac[] = {a, c}, *abc[] = {a, b, c};
    objectlist *l1 = objectlist_new(2, ab), *l2 = objectlist_new(2, ba);
    EXPECT_FALSE(objectlist_same(l1, l2));
    objectlist *l3 = objectlist_new(2, ab);
    EXPECT_TRUE(objectlist_same(l1, l3));
    const struct {
        qlong count;
        object **objects;
        // Against l1 = {a, b}: {b, a} matches because order is ignored, {a, c} has the right
        // length but a wrong member, and the lists of three and of one fail on length although
        // they share members with l1.
        qlong want;
    } cases[] = {{2, ab, 1}, {2, ba, 1}, {2, ac, 0}, {3, abc, 0}, {1, ab, 0}};
    for (const auto &k : cases)
        EXPECT_EQ(objectlist_matchlist(l1, k.count, k.objects), k.want) << k.count;
    EXPECT_FALSE(objectlist_matchlist(nullptr, 1, ab));
    EXPECT_TRUE(objectlist_contains(l1, b));
    EXPECT_FALSE(objectlist_contains(l1, c));
    EXPECT_FALSE(objectlist_contains(nullptr, a));
    atom two[] = {obj(a), obj(b)}, swapped[] = {obj(b), obj(a)};
    EXPECT_TRUE(objectlist_atom_sameobjects(l1, 2, two));
    // The atom form compares position by position, as objectlist_same does, so the swapped pair
    // fails. The next line passes only the first atom, which does agree, and fails on the count.
    EXPECT_FALSE(objectlist_atom_sameobjects(l1, 2, swapped));
    EXPECT_FALSE(objectlist_atom_sameobjects(l1, 1, two));
    EXPECT_EQ(objectlist_getfirst(l1), a);
    EXPECT_EQ(objectlist_classname(l1), gensym("ol_probe"));

    qlong n = 0;
    atom *out = nullptr;
    // The atoms come in an array that the caller must release with sysmem_freeptr. Using l2, which
    // holds b before a, shows that list order is kept and not the order in which the boxes were
    // made.
    ASSERT_EQ(objectlist_toatoms(l2, &n, &out), QERR_NONE);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(atom_getobj(out), b);
    EXPECT_EQ(atom_getobj(out + 1), a);
    sysmem_freeptr(out);
    for (objectlist *l : {l1, l2, l3})
        object_free(l);
}

TEST_F(ObjectList, RemovingTakesTheLastOccurrenceOnly) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p), *c = probe(p);
    // Taking a from {a, b, a, c} must leave {a, b, c}: the entry at index 2 goes and the one at
    // index 0 stays. Removing the first occurrence would leave {b, a, c}. An object that is not in
    // the list changes nothing, and removing the sole entry leaves an empty list.
    const struct {
        std::vector<object *> before;
        object *remove;
        std::vector<object *> after;
    } cases[] = {
        {{a, b, a, c}, a, {a, b, c}},
        {{a, b, c}, c, {a, b}},
        {{a, b}, c, {a, b}},
        {{a}, a, {}},
        {{b, b}, b, {b}},
    };
    for (const auto &k : cases) {
        // A copy is needed because objectlist_new takes a plain object pointer array, while k is
        // const here.
        std::vector<object *> given = k.before;
        objectlist *x = objectlist_new(qlong(given.size()), given.data());
        objectlist_remove(x, k.remove);
        EXPECT_EQ(entries(x), k.after);
        object_free(x);
    }
}

TEST_F(ObjectList, CommonAttributesOfASelection) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p), *other = probe(p, "ol_other");
    auto common = [&](std::vector<object *> objects, bool box) {
        objectlist *x = objectlist_new(qlong(objects.size()), objects.data());
        // Starts at -1 and null, so a getter that writes nothing still yields an empty result from
        // names().
        qlong n = -1;
        symbol **s = nullptr;
        (box ? objectlist_getcommonboxattributes : objectlist_getcommonobjattributes)(x, &n, &s);
        std::vector<std::string> out = names(n, s);
        if (s)
            sysmem_freeptr(s);
        object_free(x);
        return out;
    };
    auto has = [](const std::vector<std::string> &v, const char *name) {
        return std::find(v.begin(), v.end(), name) != v.end();
    };
    // One box: everything inspectable, its unique attribute too.
    std::vector<std::string> one = common({a}, true);
    EXPECT_TRUE(has(one, "level"));
    EXPECT_TRUE(has(one, "serial"));
    EXPECT_TRUE(has(one, "only"));
    EXPECT_FALSE(has(one, "hidden"));
    // Two of another class: what the second has too, nothing unique.
    std::vector<std::string> two = common({a, other}, true);
    // Both classes have "level", so it stays. "serial" is in both as well but is unique, and
    // "only" is missing from the second class.
    EXPECT_TRUE(has(two, "level"));
    EXPECT_FALSE(has(two, "serial"));
    EXPECT_FALSE(has(two, "only"));
    EXPECT_FALSE(has(two, "hidden"));
    // The first's order is kept.
    qlong n = 0;
    // Walks every attribute name of a in its own order and keeps those also found in two.
    // Comparing the sequences then fails on a changed order as well as on a name that a does not
    // have.
    symbol **all = nullptr;
    ASSERT_EQ(object_attr_getnames(a, &n, &all), QERR_NONE);
    std::vector<std::string> firsts;
    for (qlong i = 0; i < n; i++)
        if (has(two, all[i]->name))
            firsts.push_back(all[i]->name);
    sysmem_freeptr(all);
    EXPECT_EQ(two, firsts);

    // The object variant wants a single class: two "ol_probe" boxes share even "only", but a mixed
    // pair gets nothing, where the box variant above still found "level".
    EXPECT_TRUE(has(common({a, b}, false), "only"));
    EXPECT_TRUE(common({a, other}, false).empty()) << "mixed classes";
    EXPECT_TRUE(common({p}, false).empty()) << "a patcher";
    EXPECT_TRUE(common({}, false).empty()) << "nothing";
}

TEST_F(ObjectList, SettingIsOneUndoableStepThatLeavesInheritanceAlone) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = probe(p), *b = probe(p);
    object *ab[] = {a, b};
    objectlist *x = objectlist_new(2, ab);
    std::vector<qlong> modes;
    // The replacement hook is a lambda without captures, so it reaches the local vector through
    // this static pointer.
    static std::vector<qlong> *seen = nullptr;
    seen = &modes;
    auto saved = patchers_hooks().attr_setinherited;
    patchers_hooks().attr_setinherited = [](object *, symbol *, qlong mode, qlong) -> qerr {
        seen->push_back(mode);
        return QERR_NONE;
    };
    atom seven = lng(7);
    objectlist_setattr(x, gensym("level"), c, 1, &seven);
    // The hook table is shared by the whole program, so the saved entry goes back as soon as the
    // call under test is done.
    patchers_hooks().attr_setinherited = saved;
    EXPECT_TRUE(modes.empty()) << "the style link of each box is left as it was";
    EXPECT_EQ(pb(a)->level, 7);
    EXPECT_EQ(pb(b)->level, 7);
    // Two boxes changed, yet there is one step, and the single undo below takes both back from 7
    // to 1.
    EXPECT_EQ(steps(p), 1u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(pb(a)->level, 1);
    EXPECT_EQ(pb(b)->level, 1);

    // One dictionary atom sets each attribute it names.
    dictionary *d = dictionary_fromtext("@amount 5 @kind 2");
    // The key is joined to the attribute name with an underscore: "grad" with "amount" sets
    // grad_amount to 5, and "grad" with "kind" sets grad_kind to 2. The dictionary still belongs
    // to the test, which frees it after the call.
    atom da = obj(&d->d_ob);
    objectlist_setattr(x, gensym("grad"), c, 1, &da);
    object_free(d);
    EXPECT_EQ(pb(a)->grad_amount, 5);
    EXPECT_EQ(pb(b)->grad_kind, 2);

    // Straight through, without the controller.
    atom nine = lng(9);
    objectlist_attr_setvalueof(x, gensym("level"), 1, &nine);
    EXPECT_EQ(pb(a)->level, 9);
    EXPECT_EQ(pb(b)->level, 9);

    // Nothing is expected afterwards; the call only has to return when the list has no first
    // object to ask.
    objectlist *none = objectlist_new(0, nullptr);
    objectlist_setattr(none, gensym("level"), c, 1, &seven);
    object_free(none);
    object_free(x);
}

TEST_F(ObjectList, InheritanceIsOneEditPerObjectWithTheGivenMode) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = probe(p), *b = probe(p);
    object *ab[] = {a, b};
    objectlist *x = objectlist_new(2, ab);
    static std::vector<std::pair<object *, qlong>> *seen = nullptr;
    std::vector<std::pair<object *, qlong>> calls;
    seen = &calls;
    auto saved = patchers_hooks().attr_setinherited;
    patchers_hooks().attr_setinherited = [](object *o, symbol *, qlong mode, qlong) -> qerr {
        seen->emplace_back(o, mode);
        return QERR_NONE;
    };
    objectlist_setinherited(x, gensym("level"), c, 1);
    objectlist_setinherited(x, gensym("level"), c, 0);
    patchers_hooks().attr_setinherited = saved;
    // Each call visits the objects in list order and passes the mode on unchanged, so mode 1 for a
    // and b comes first, then mode 0 for both: four calls in all.
    const std::vector<std::pair<object *, qlong>> want = {{a, 1}, {b, 1}, {a, 0}, {b, 0}};
    EXPECT_EQ(calls, want);
    object_free(x);
}

TEST_F(ObjectList, InstanceAttributesComeAndGo) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p);
    object *ab[] = {a, b};
    objectlist *x = objectlist_new(2, ab);
    atom v = lng(3);
    object *made = objectlist_addattr(x, gensym("extra"), gensym("atom"), 0, 1, &v);
    ASSERT_NE(made, nullptr);
    // Each object gets an attribute of its own, and the one returned belongs to the first object
    // in the list. An empty list has no first object, hence the null further down.
    EXPECT_EQ(made, object_attr_get(a, gensym("extra")));
    for (object *o : ab) {
        EXPECT_EQ(object_attr_getlong(o, gensym("extra")), 3);
        EXPECT_EQ(object_attr_attr_getlong(o, gensym("extra"), gensym("instanceattr")), 1);
    }
    objectlist_deleteattr(x, gensym("extra"));
    for (object *o : ab)
        EXPECT_EQ(object_attr_get(o, gensym("extra")), nullptr);
    objectlist *none = objectlist_new(0, nullptr);
    EXPECT_EQ(objectlist_addattr(none, gensym("extra"), gensym("atom"), 0, 1, &v), nullptr);
    object_free(none);
    object_free(x);
}

TEST_F(ObjectList, NumbersAreObjectsOnlyWhereALiveObjectIsRegistered) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p);
    // A live object nobody registered counts no more than a made-up number.
    object *loose = &objectlist_new(0, nullptr)->ob;
    // The number standing for a can only be accepted if a is registered, so the test registers it
    // under a fresh name when it is not registered yet.
    symbol *registered_as = nullptr;
    if (object_findregisteredbyptr(nullptr, &registered_as, a) != QERR_NONE)
        ASSERT_NE(object_register(gensym("box"), symbol_unique(), a), nullptr);
    // Addresses that hold no registered object; nothing may be read there.
    atom given[] = {lng(qlong(reinterpret_cast<intptr_t>(a))),
                    lng(qlong(reinterpret_cast<intptr_t>(loose))), lng(0x10), lng(-8),
                    lng(qlong(0x7fffdeadbeef))};
    // Preset to -1 so that the 4 must have been written by the call: of five numbers only a is
    // accepted, and loose, 0x10, -8 and 0x7fffdeadbeef are refused.
    qlong refused = -1;
    objectlist *x = objectlist_new_fromatoms(5, given, 1, &refused);
    EXPECT_EQ(entries(x), std::vector<object *>{a});
    EXPECT_EQ(refused, 4);
    object_free(x);
    object_free(loose);

    atom objs[] = {obj(a), obj(b)};
    // Real object atoms need no registration step in this test, and they keep their order. Both
    // this list and the one derived from it are freed separately.
    x = objectlist_new_fromatoms(2, objs, 0);
    EXPECT_EQ(entries(x), (std::vector<object *>{a, b}));
    objectlist *held = objectlist_fromboxobjectlist(x);
    EXPECT_EQ(held->count, 2);
    object_free(held);
    object_free(x);
}

TEST_F(ObjectList, PastingIsOneStepWithUndoAndRedo) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = probe(p), *b = probe(p);
    object *ab[] = {a, b};
    objectlist *x = objectlist_new(2, ab);
    dictionary *d = dictionary_fromtext("@level 42");
    // No controller is passed here, unlike objectlist_setattr, yet the change must still land in
    // the patcher's undo history as one step. The value is looked up in the dictionary under the
    // attribute's name.
    objectlist_apply(x, gensym("level"), d);
    EXPECT_EQ(pb(a)->level, 42);
    EXPECT_EQ(pb(b)->level, 42);
    EXPECT_EQ(steps(p), 1u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(pb(a)->level, 1);
    EXPECT_EQ(pb(b)->level, 1);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(pb(a)->level, 42);
    EXPECT_EQ(pb(b)->level, 42);
    object_free(d);
    object_free(x);
}

TEST_F(ObjectList, QueriesOverAllObjects) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p);
    object *ab[] = {a, b};
    objectlist *x = objectlist_new(2, ab);
    objectlist *none = objectlist_new(0, nullptr);
    EXPECT_FALSE(objectlist_attr_anyfrozen(x, gensym("level")));
    ASSERT_EQ(object_attr_freeze(b, gensym("level"), 1), QERR_NONE);
    EXPECT_TRUE(objectlist_attr_anyfrozen(x, gensym("level")));
    // b is frozen but its level is still the 1 it was frozen at, so nothing deviates. Writing 6
    // straight into the field then makes the current value differ from the frozen one.
    EXPECT_FALSE(objectlist_attr_anyfrozen_deviating(x, gensym("level")));
    pb(b)->level = 6;
    EXPECT_TRUE(objectlist_attr_anyfrozen_deviating(x, gensym("level")));
    // For an empty list the "all" questions answer no, although no object contradicts them.
    EXPECT_FALSE(objectlist_attr_alljboxattr(none, gensym("patching_rect")));
    EXPECT_FALSE(objectlist_attr_allsaveable(none, gensym("patching_rect")));
    EXPECT_FALSE(objectlist_attr_allbasic(none, gensym("level")));
    EXPECT_EQ(objectlist_objectname(x, 0, 0), gensym("ol_probe"));
    object *other = probe(p, "ol_other");
    object *mixed[] = {a, other};
    objectlist *m = objectlist_new(2, mixed);
    // The last argument decides how a list of two classes is named: with 0 it is the text
    // "multiple objects", with 1 that text is not used.
    EXPECT_EQ(objectlist_objectname(m, 0, 1), gensym(""));
    EXPECT_EQ(objectlist_objectname(m, 0, 0), gensym("multiple objects"));
    object_free(m);
    object_free(none);
    object_free(x);
}

} // namespace
} // namespace qor::test
