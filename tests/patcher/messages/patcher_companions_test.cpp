// What a patcher makes beside its boxes: a box group of its first view
// from "newboxgroup", and the mixer engine's owner of its top-level
// patcher, made once by the task "makemixerpatcherowner" sets.
#include "../controller/edit_fixture.h"

#include "boxes/groups/jboxgroup.h"
#include "patcher/patcher_services.h"
#include "qor/obex.h"
#include "qor/scheduler.h"

namespace qor::test {
namespace {

// Sends a patcher two requests and checks what each leaves beside the boxes. The group test calls
// "newboxgroup" directly, compares its return value, then reads the result back through the
// jboxgroup calls. The owner test registers a substitute class whose constructor logs its
// arguments in g_made and stores itself in the top-level patcher's obex. It runs the scheduler
// queue by hand, so that asking and making can be checked apart. g_made is shared by the whole
// file and must be cleared before use.
class PatcherCompanions : public EditTest {};

TEST_F(PatcherCompanions, NewBoxGroupGroupsTheBoxesInTheFirstView) {
    object *p = patcher();
    EXPECT_EQ(send(p, "newboxgroup", {}), -1) << "no view";
    least_view(p);
    object *a = make(p, 0, 0), *b = make(p, 50, 0), *d = make(p, 100, 0);
    struct Case {
        const char *why;
        std::vector<atom> boxes;
        qlong result;
    } cases[] = {
        {"one box makes no group", {obj(a)}, -1},
        {"two boxes", {obj(a), obj(b)}, 0},
        {"a box already grouped", {obj(b), obj(d)}, -1},
    };
    // The cases share one patcher and depend on their order: the last is refused because the case
    // before it has already put b in a group.
    for (Case &k : cases)
        EXPECT_EQ(send(p, "newboxgroup", k.boxes), k.result) << k.why;
    t_jboxgroup *g = jboxgroup_nth(p, 0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(jboxgroup_patchercount(p), 1);
    EXPECT_EQ(jboxgroup_count(g), 2);
    EXPECT_EQ(jboxgroup_box(g, 0), a);
    EXPECT_EQ(jboxgroup_box(g, 1), b);
    EXPECT_EQ(jboxgroup_boxisgrouped(d), 0);
    EXPECT_EQ(steps(p), 0u) << "the patcher's own message records nothing";
}

// A stand-in for the mixer's owner object: it notes what it was made
// with and marks the top-level patcher as owned.
std::vector<std::pair<object *, object *>> g_made;

struct Owner {
    object ob;
};

void *owner_new(symbol *, qlong argc, atom *argv) {
    // The lookup happens once, on the first call, so the class must be registered before any task
    // can reach this constructor.
    static qorclass *c = class_findbyname(gensym("nobox"), gensym("mixerpatcherowner"));
    if (argc < 2)
        return nullptr;
    auto *x = static_cast<Owner *>(object_alloc(c));
    auto *top = static_cast<object *>(atom_getobj(argv + 1));
    g_made.emplace_back(static_cast<object *>(atom_getobj(argv)), top);
    object_obex_store(top, gensym("##mixerpatcherowner##"), x);
    return x;
}

TEST_F(PatcherCompanions, TheMixerOwnerIsMadeOnceForTheTopLevelPatcher) {
    static qorclass *c = [] {
        qorclass *k = class_new("mixerpatcherowner", M(owner_new), nullptr, sizeof(Owner),
                                nullptr, ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    (void)c;
    g_made.clear();
    object *top = patcher();
    // The requests go to this nested patcher, yet the logged owner must name top, which shows that
    // the parent chain is climbed.
    object *sub = subpatcher(top);
    patcher_setparent(sub, top);
    symbol *bound = gensym("##mixerengineinstance##");
    // The symbol's binding is global to the process, so it is saved here and put back at the end.
    object *saved = static_cast<object *>(bound->thing);

    bound->thing = nullptr;
    object_method(sub, gensym("makemixerpatcherowner"));
    sched_dequeue();
    EXPECT_TRUE(g_made.empty()) << "no engine, no owner";

    object engine_stand_in{};
    bound->thing = &engine_stand_in;
    object_method(sub, gensym("makemixerpatcherowner"));
    object_method(sub, gensym("makemixerpatcherowner"));
    EXPECT_TRUE(g_made.empty()) << "made later, on the main thread";
    sched_dequeue();
    ASSERT_EQ(g_made.size(), 1u) << "two requests before the task ran make one owner";
    EXPECT_EQ(g_made[0], std::make_pair(&engine_stand_in, top));
    object_method(top, gensym("makemixerpatcherowner"));
    sched_dequeue();
    EXPECT_EQ(g_made.size(), 1u) << "an owned top-level patcher gets no second owner";
    bound->thing = saved;
    object_free(sub);
}

} // namespace
} // namespace qor::test
