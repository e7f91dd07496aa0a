// The window object: made only for an owner, the document state it
// forwards to the owner, its command target, the order that "iterate",
// "next"/"prev" and the moving messages follow, "closeall" stopping at a
// window that refuses, and untitled names.
#include "windows/wind/jwind.h"

#include "core/classes/class_record.h"
#include "support/boot.h"
#include "support/window_owner.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::owned_window;
using qor::test::owner_of;

// Tests here make windows through owned_window, which pairs a window with a test owner that
// owner_of gives back, and then drive them by messages, attributes and the jwind_ functions. The
// list of windows is global, so SetUp empties it, and TearDown lifts the owners' refusals before
// it empties the list again. titles() reads that list through jwind_iterate and is the measure of
// order wherever windows are moved, skipped or closed. class_method_named fetches the methods that
// belong to the class and not to one window; the tests cast those to their signature before the
// call.
class JWind : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        jwind_initclass();
        jwind_closeall(); // no window of another test stays
    }
    void TearDown() override {
        // A window whose owner was freed has none to reset, hence the null check. If a test stops
        // at a failed ASSERT, its refusing window is still there; with forbid left set, closeall
        // would stop at it and leave windows for the next test.
        for (qlong i = 0; i < jwind_getcount(); ++i)
            if (auto *owner = owner_of(reinterpret_cast<t_jwind *>(jwind_getat(i))))
                owner->forbid = 0;
        jwind_closeall();
    }

    // The titles as "iterate" meets the owners: the last index first.
    static std::vector<std::string> titles() {
        std::vector<std::string> out;
        // The lambda captures nothing and reaches the vector through arg, so it can be passed as a
        // plain function pointer.
        jwind_iterate(
            [](object *owner, void *arg, object *) -> qlong {
                static_cast<std::vector<std::string> *>(arg)->push_back(
                    object_attr_getsym(owner, gensym("title"))->name);
                // Zero keeps the walk going. Another answer would end it here and the remaining
                // titles would be missing.
                return 0;
            },
            &out);
        return out;
    }

    static std::string title(object *window) {
        // A missing neighbour gives "(none)", so a wrong order shows up as a readable mismatch and
        // not as a null access.
        return window ? object_attr_getsym(window, gensym("title"))->name : "(none)";
    }

    // Through the class method, as the patcher walk and the quit do.
    static method class_method_named(const char *name) {
        // Callers compare the result with method_false before they call it.
        return class_method(class_findbyname(gensym("nobox"), gensym("jwind")), gensym(name));
    }
};

// No argument, a number in place of an object, and a null pointer must each give null and leave
// the count as it was. Only then is a proper window made and looked up from both sides.
TEST_F(JWind, IsMadeOnlyForAnOwner) {
    atom number;
    atom_setlong(&number, 5);
    const qlong before = jwind_getcount();
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jwind"), 0, nullptr), nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("jwind"), 1, &number), nullptr);
    EXPECT_EQ(jwind_new(nullptr), nullptr);
    EXPECT_EQ(jwind_getcount(), before) << "nothing registered";

    t_jwind *w = owned_window("doc");
    ASSERT_NE(w, nullptr);
    object *owner = &owner_of(w)->ob;
    // Until another target is set, the command target is the owner itself, so both attributes and
    // the getowner message name the same object.
    EXPECT_EQ(object_attr_getobj(w, gensym("assoc")), owner);
    EXPECT_EQ(object_attr_getobj(w, gensym("commandtarget")), owner);
    EXPECT_EQ(object_method(w, gensym("getowner")), owner);
    EXPECT_EQ(jwind_findassoc(owner), &w->w_ob);
    symbol *space = nullptr, *name = nullptr;
    // The lookup by pointer fills in both the namespace and the name. It is an ASSERT because the
    // checks below use what it filled in.
    ASSERT_EQ(object_findregisteredbyptr(&space, &name, w), QERR_NONE);
    EXPECT_EQ(space, gensym("nobox"));
    EXPECT_TRUE(symbol_is_unique(name)) << "registered under a name of its own";
    EXPECT_EQ(jwind_gettopwindow(), &w->w_ob);
}

// The document's state is the owner's: reading and writing through the
// window reach the owner's attribute; without an owner both fail.
TEST_F(JWind, DocumentStateIsTheOwners) {
    // settable is false where the window must refuse a write. The value then goes to the owner
    // directly, so reading it through the window is still tested.
    struct Case {
        const char *name;
        atom value;
        bool settable;
    };
    atom one, path, named;
    atom_setlong(&one, 1);
    atom_setsym(&path, gensym("/tmp/song.qorpat"));
    atom_setsym(&named, gensym("renamed"));
    const Case cases[] = {{"title", named, true},         {"dirty", one, true},
                          {"hashorizscroll", one, true},  {"hasvertscroll", one, true},
                          {"filepath", path, false}};
    for (const Case &k : cases) {
        // Each case needs a new pair, because the owner is freed halfway through.
        t_jwind *w = owned_window("doc");
        object *owner = &owner_of(w)->ob;
        atom value = k.value;
        const qerr set = object_attr_setvalueof(w, gensym(k.name), 1, &value);
        if (!k.settable) {
            EXPECT_NE(set, QERR_NONE) << k.name << " is read-only";
            object_attr_setvalueof(owner, gensym(k.name), 1, &value);
        }
        // Starting from zero and null makes the getter allocate the atoms, which the caller frees
        // with sysmem_freeptr. The pair is reset before each later read, or a freed buffer would
        // be handed in again.
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(object_attr_getvalueof(owner, gensym(k.name), &argc, &argv), QERR_NONE);
        ASSERT_EQ(argc, 1);
        // The type tells which value matters: the number for "dirty", the symbol for "title".
        EXPECT_EQ(atom_gettype(argv), atom_gettype(&k.value)) << k.name;
        EXPECT_EQ(atom_getlong(argv), atom_getlong(&k.value)) << k.name;
        EXPECT_EQ(atom_getsym(argv), atom_getsym(&k.value)) << k.name;
        sysmem_freeptr(argv);
        argc = 0, argv = nullptr;
        ASSERT_EQ(object_attr_getvalueof(w, gensym(k.name), &argc, &argv), QERR_NONE) << k.name;
        EXPECT_EQ(atom_getsym(argv), atom_getsym(&k.value)) << k.name;
        sysmem_freeptr(argv);

        object_free(owner); // the window hears it and forgets its owner
        EXPECT_EQ(object_attr_getobj(w, gensym("assoc")), nullptr);
        EXPECT_EQ(object_attr_getobj(w, gensym("commandtarget")), nullptr);
        argc = 0, argv = nullptr;
        EXPECT_EQ(object_attr_getvalueof(w, gensym(k.name), &argc, &argv), QERR_GENERIC) << k.name;
        // Freed even though the read is expected to fail, because a getter may report an error and
        // still hand back atoms, as "next" on the last window does further down.
        sysmem_freeptr(argv);
        EXPECT_EQ(object_attr_setvalueof(w, gensym(k.name), 1, &value), QERR_GENERIC) << k.name;
        // Freeing the owner left the window alive, so it has to be freed on its own.
        object_free(w);
    }
    t_jwind *w = owned_window("listed");
    // Both directions are checked: a change to the owner's field shows in the window's attribute,
    // and a change to the window's attribute reaches the owner's field.
    owner_of(w)->visible = 0;
    EXPECT_EQ(object_attr_getlong(w, gensym("visible")), 0);
    object_attr_setlong(w, gensym("listwindow"), 0);
    EXPECT_EQ(owner_of(w)->listwindow, 0);
}

// Another command target is followed while set: replaced, set back to
// the owner, or freed, the window never holds a freed one.
TEST_F(JWind, CommandTargetIsFollowed) {
    t_jwind *w = owned_window("doc");
    object *owner = &owner_of(w)->ob;
    auto *first = qor::test::window_owner("first");
    auto *second = qor::test::window_owner("second");
    atom a;

    object_attr_setobj(w, gensym("commandtarget"), first);
    // getassoc answers with the command target, unlike the "assoc" attribute, which goes on naming
    // the owner.
    EXPECT_EQ(object_method(w, gensym("getassoc")), &first->ob);
    object_attr_setobj(w, gensym("commandtarget"), second);
    object_free(first); // no longer followed: nothing happens to the window
    // This would fail if the window cleared its target on the end of an object it had stopped
    // following.
    EXPECT_EQ(object_attr_getobj(w, gensym("commandtarget")), &second->ob);
    object_free(second);
    EXPECT_EQ(object_attr_getobj(w, gensym("commandtarget")), nullptr) << "freed target cleared";

    object_attr_setobj(w, gensym("commandtarget"), owner);
    EXPECT_EQ(object_attr_getobj(w, gensym("commandtarget")), owner);
    // An atom that holds no object clears the target; the earlier one is not kept.
    atom_setlong(&a, 3);
    object_attr_setvalueof(w, gensym("commandtarget"), 1, &a);
    EXPECT_EQ(object_attr_getobj(w, gensym("commandtarget")), nullptr) << "not an object";
    EXPECT_EQ(object_attr_getobj(w, gensym("assoc")), owner) << "the owner stays";

    auto *third = qor::test::window_owner("third");
    object_attr_setobj(w, gensym("commandtarget"), third);
    // The target here is not the owner, so only "assoc" becomes null. In the test before this one
    // both became null, because the owner was its own window's target.
    object_free(owner);
    EXPECT_EQ(object_attr_getobj(w, gensym("assoc")), nullptr);
    EXPECT_EQ(object_attr_getobj(w, gensym("commandtarget")), &third->ob)
        << "a target other than the owner outlives the owner";
    // The window goes before its target, so the target is still alive while the window lets go of
    // it.
    object_free(w);
    object_free(third);
}

// New windows go to the end of the list and the walk runs downwards, so a, b, c are met as c, b,
// a. Bringing a to the front gives a, c, b. The last walk stops at c, so b is not met and c's
// answer, 7, becomes the result of the walk.
TEST_F(JWind, IterateWalksTheLastIndexFirstAndStopsAtAnAnswer) {
    t_jwind *a = owned_window("a");
    owned_window("b");
    t_jwind *ownerless = owned_window("gone");
    object_free(owner_of(ownerless));
    owned_window("c");
    EXPECT_EQ(titles(), (std::vector<std::string>{"c", "b", "a"})) << "the ownerless is skipped";
    object_method(a, gensym("bringtofront"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(jwind_gettopwindow(), &a->w_ob);

    struct Walk {
        std::vector<std::string> seen;
        object *window_of_b = nullptr;
    } walk;
    method iterate = class_method_named("iterate");
    ASSERT_NE(iterate, reinterpret_cast<method>(method_false));
    auto stop_at_c = [](object *owner, void *arg, object *window) -> qlong {
        auto *state = static_cast<Walk *>(arg);
        state->seen.push_back(object_attr_getsym(owner, gensym("title"))->name);
        EXPECT_EQ(object_attr_getobj(window, gensym("assoc")), owner);
        return state->seen.back() == "c" ? 7 : 0;
    };
    // The method is cast by way of void (*)(), a neutral function type, to the signature of this
    // call. The answer comes back as a pointer, so 7 is compared as a pointer value.
    void *answer = reinterpret_cast<void *(*)(method, void *)>(
        reinterpret_cast<void (*)()>(iterate))(
        qor::as_method(static_cast<qlong (*)(object *, void *, object *)>(stop_at_c)), &walk);
    EXPECT_EQ(answer, reinterpret_cast<void *>(qlong(7)));
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"a", "c"}));
    // Without a callback the answer is 0, the same as for a walk that nobody stopped.
    EXPECT_EQ(jwind_iterate(nullptr, nullptr), 0);
}

// The first visit, to c, closes b before the walk reaches it. The walk must notice the gap and go
// on to a, which gives the titles c, a and the answer 0.
TEST_F(JWind, AWindowClosedDuringTheWalkIsNotVisited) {
    owned_window("a");
    t_jwind *b = owned_window("b");
    owned_window("c");
    struct Walk {
        t_jwind *victim;
        std::vector<std::string> seen;
    } walk{b, {}};
    EXPECT_EQ(jwind_iterate(
                  [](object *owner, void *arg, object *) -> qlong {
                      auto *state = static_cast<Walk *>(arg);
                      state->seen.push_back(object_attr_getsym(owner, gensym("title"))->name);
                      if (state->victim) {
                          object_method(state->victim, gensym("close"));
                          // Cleared so that the visit to a does not send "close" to a window that
                          // is already gone.
                          state->victim = nullptr;
                      }
                      return 0;
                  },
                  &walk),
              0);
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"c", "a"}));
}

// Windows close from the last index down; the first refusal ends the
// round with -1 and leaves the windows below it open.
TEST_F(JWind, CloseAllStopsAtAWindowThatRefuses) {
    // Index 0 is "bottom", 1 "keeps", 2 "top". With 1 refusing, "top" closes, "keeps" refuses and
    // "bottom" stays, so two are left. With 2 refusing, the first window asked refuses and three
    // are left.
    const struct {
        int refusing; // index, or -1 for none
        qlong answer;
        std::vector<std::string> left;
    } cases[] = {{-1, 0, {}}, {1, -1, {"keeps", "bottom"}}, {2, -1, {"top", "keeps", "bottom"}}};
    for (const auto &k : cases) {
        t_jwind *made[] = {owned_window("bottom"), owned_window("keeps"), owned_window("top")};
        if (k.refusing >= 0)
            owner_of(made[k.refusing])->forbid = 1;
        method closeall = class_method_named("closeall");
        ASSERT_NE(closeall, reinterpret_cast<method>(method_false));
        // The class method takes no window, so it is called without arguments. Its answer, 0 or
        // -1, is compared as a pointer value.
        EXPECT_EQ(reinterpret_cast<void *(*)()>(reinterpret_cast<void (*)()>(closeall))(),
                  reinterpret_cast<void *>(k.answer));
        EXPECT_EQ(titles(), k.left) << k.refusing;
        // The refusing window is still there, so its owner can be reached. With the refusal
        // lifted, a second round closes what the first one left.
        if (k.refusing >= 0)
            owner_of(made[k.refusing])->forbid = 0;
        EXPECT_EQ(jwind_closeall(), 0);
        EXPECT_EQ(jwind_getcount(), 0);
    }
}

// Windows not drawn keep the order they were made and brought forward
// in: "next" is the one behind, "prev" the one in front.
TEST_F(JWind, OrderOfWindowsNotDrawn) {
    t_jwind *a = owned_window("a");
    t_jwind *b = owned_window("b");
    t_jwind *c = owned_window("c");
    // The window made last is in front, so the order is c, b, a, and b is both behind c and in
    // front of a.
    EXPECT_EQ(title(jwind_getnext(&c->w_ob)), "b");
    EXPECT_EQ(title(jwind_getprev(&a->w_ob)), "b");
    EXPECT_EQ(object_attr_getobj(b, gensym("next")), &a->w_ob);
    EXPECT_EQ(object_attr_getobj(b, gensym("prev")), &c->w_ob);
    qlong argc = 0;
    atom *argv = nullptr;
    // The last window has nothing behind it: the read reports an error but still gives one object
    // atom holding null, so argv must be freed all the same.
    EXPECT_EQ(object_attr_getvalueof(a, gensym("next"), &argc, &argv), QERR_GENERIC);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_gettype(argv), ATOM_OBJ);
    EXPECT_EQ(atom_getobj(argv), nullptr);
    sysmem_freeptr(argv);

    // Each row starts from the order the row before it left, so the rows cannot be rearranged.
    // From c, b, a, "sendtoback" gives b, a, c and "bringtofront" undoes it. Sending c behind
    // itself changes nothing. "nextwindow" on the front window b moves it to the back, and
    // "previouswindow" then brings it forward again.
    const struct {
        const char *message;
        t_jwind *window;
        object *argument;
        std::vector<std::string> order; // front first
        const char *top;
    } cases[] = {
        {"sendtoback", c, nullptr, {"b", "a", "c"}, "b"},
        {"bringtofront", c, nullptr, {"c", "b", "a"}, "c"},
        {"sendbehind", c, &a->w_ob, {"b", "a", "c"}, "b"},
        {"sendbehind", c, &c->w_ob, {"b", "a", "c"}, "b"},
        {"nextwindow", b, nullptr, {"a", "c", "b"}, "a"},
        {"previouswindow", a, nullptr, {"b", "a", "c"}, "b"},
    };
    for (const auto &k : cases) {
        // A std::string, so that == below compares the text and not two pointers.
        const std::string name = k.message;
        // "nextwindow" and "previouswindow" are sent typed, with an empty list of atoms. The other
        // messages take plain arguments or none.
        if (k.argument)
            object_method(k.window, gensym(k.message), k.argument);
        else if (name == "nextwindow" || name == "previouswindow")
            object_method_typed(k.window, gensym(k.message), 0, nullptr, nullptr);
        else
            object_method(k.window, gensym(k.message));
        EXPECT_EQ(titles(), k.order) << k.message;
        EXPECT_EQ(title(jwind_gettopwindow()), k.top) << k.message;
    }
}

TEST_F(JWind, UntitledNamesCount) {
    // Only the step between two names is checked, so the test does not depend on where the counter
    // stands.
    std::string first = jwind_nextuntitled()->name;
    std::string second = jwind_nextuntitled()->name;
    // rfind with position 0 asks whether the text starts with the prefix. The 8 in substr below is
    // the prefix's length, so "Untitled3" gives 3.
    ASSERT_EQ(first.rfind("Untitled", 0), 0u);
    EXPECT_EQ(std::stol(second.substr(8)), std::stol(first.substr(8)) + 1);
}

// A window restored as "UntitledN" keeps later windows from taking N; a
// number already passed changes nothing.
TEST_F(JWind, UntitledNumbersInUseAreSkipped) {
    // Reading the number uses it up, so the next name would carry now + 1.
    const long now = std::stol(std::string(jwind_nextuntitled()->name).substr(8));
    EXPECT_STREQ(jwind_getuntitledprefix(), "Untitled");
    // With now at 10: 15 in use makes the next one 16; 12 is already passed, so 17 follows; 0 is
    // passed too, so 18 follows. Each row counts on from the one before.
    const struct {
        long inuse, next;
    } cases[] = {{now + 5, now + 6}, {now + 2, now + 7}, {0, now + 8}};
    for (const auto &k : cases) {
        jwind_setuntitlednum_inuse(k.inuse);
        EXPECT_EQ(std::stol(std::string(jwind_nextuntitled()->name).substr(8)), k.next) << k.inuse;
    }
}

} // namespace
