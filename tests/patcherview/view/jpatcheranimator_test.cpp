/*
** tests/patcherview/jpatcheranimator_test.cpp
** The patcher animator: one per patcher, tasks stepped every 33 ms of a
** hand-moved timer with their progress and then once done, and tasks
** cancelled from outside or from inside their own step.
*/
#include "tests/boxes/lines/line_fixture.h"

#include "patcherview/view/jpatcheranimator.h"

#include "qor/class.h"
#include "qor/object.h"

namespace {

using namespace qor::test;

struct Step {
    double progress;
    qlong done;
    double at;
};

struct Animated {
    object ob;
    std::vector<Step> *steps;
    object *animator;
    qlong cancel_at; // cancels its own tasks at this step
};

void animated_animate(Animated *x, void *, qlong done, double progress) {
    x->steps->push_back({progress, done, LineClock::now.load()});
    if (qlong(x->steps->size()) == x->cancel_at)
        jpatcheranimator_canceltasks(x->animator, &x->ob);
}

qorclass *animated_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("animator_test_animated", nullptr, nullptr, sizeof(Animated),
                                nullptr, 0);
        class_addmethod(k, M(animated_animate), "animate", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class PatcherAnimator : public PatcherTest {
protected:
    void SetUp() override {
        PatcherTest::SetUp();
        p = patcher();
    }
    void TearDown() override {
        for (object *x : animated_)
            object_free(x);
        PatcherTest::TearDown();
    }
    Animated *animated(object *animator, std::vector<Step> *steps, qlong cancel_at = 0) {
        auto *x = static_cast<Animated *>(object_alloc(animated_class()));
        x->steps = steps;
        x->animator = animator;
        x->cancel_at = cancel_at;
        animated_.push_back(&x->ob);
        return x;
    }
    LineTime time;
    object *p = nullptr;
    std::vector<object *> animated_;
};

TEST_F(PatcherAnimator, ATaskIsSteppedEvery33MsThenOnceDone) {
    object *a = jpatcheranimator_get(p);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(jpatcheranimator_get(p), a);
    EXPECT_EQ(jpatcheranimator_find(p), a);
    std::vector<Step> steps;
    Animated *x = animated(a, &steps);
    const double start = LineClock::now;
    jpatcheranimator_addtask(a, &x->ob, nullptr, 350);
    LineTime::advance(500, 1);
    ASSERT_GE(steps.size(), 11u);
    EXPECT_LT(steps.front().progress, 0.01);
    EXPECT_LE(steps.front().at - start, 1);
    for (size_t i = 0; i + 1 < steps.size(); i++) {
        EXPECT_EQ(steps[i].done, 0);
        EXPECT_LT(steps[i].progress, 1);
        EXPECT_GT(steps[i + 1].progress, steps[i].progress);
        if (i > 0) {
            EXPECT_NEAR(steps[i].at - steps[i - 1].at, 33, 1);
        }
    }
    EXPECT_EQ(steps.back().done, 1);
    EXPECT_EQ(steps.back().progress, 1.0);
    EXPECT_GE(steps.back().at - start, 350);
    EXPECT_LT(steps.back().at - start, 350 + 34);
    EXPECT_EQ(jpatcheranimator_taskcount(a), 0);
    EXPECT_EQ(jpatcheranimator_isticking(a), 0);

    // Duration 0: one call, done. A task added while another runs keeps
    // the running clock's beat; one added to an idle animator runs at once.
    steps.clear();
    jpatcheranimator_addtask(a, &x->ob, nullptr, 0);
    LineTime::advance(1, 1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].done, 1);
    EXPECT_EQ(steps[0].progress, 1.0);
    EXPECT_EQ(jpatcheranimator_isticking(a), 0);
    std::vector<Step> late;
    Animated *y = animated(a, &late);
    steps.clear();
    jpatcheranimator_addtask(a, &x->ob, nullptr, 200);
    LineTime::advance(10, 1);
    ASSERT_EQ(steps.size(), 1u);
    jpatcheranimator_addtask(a, &y->ob, nullptr, 200);
    LineTime::advance(30, 1);
    ASSERT_EQ(late.size(), 1u);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(late[0].at, steps[1].at); // on the running beat, not at once
}

TEST_F(PatcherAnimator, AnObjectFreedWhileAnimatedIsNeverCalledAgain) {
    // The animated class does not cancel its tasks when freed: the
    // animator hears the free itself.
    object *a = jpatcheranimator_get(p);
    std::vector<Step> gone, kept;
    auto *x = static_cast<Animated *>(object_alloc(animated_class()));
    x->steps = &gone;
    Animated *y = animated(a, &kept);
    jpatcheranimator_addtask(a, &x->ob, nullptr, 300);
    jpatcheranimator_addtask(a, &y->ob, nullptr, 300);
    jpatcheranimator_addtask(a, &x->ob, nullptr, 300);
    LineTime::advance(40, 1);
    const size_t seen = gone.size();
    object_free(&x->ob);
    EXPECT_EQ(jpatcheranimator_taskcount(a), 1);
    LineTime::advance(400, 1); // under ASan: no step reaches freed memory
    EXPECT_EQ(gone.size(), seen);
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.back().done, 1);
    EXPECT_EQ(jpatcheranimator_isticking(a), 0);

    // The only animated object freed: the clock stops with it.
    auto *z = static_cast<Animated *>(object_alloc(animated_class()));
    z->steps = &gone;
    jpatcheranimator_addtask(a, &z->ob, nullptr, 300);
    LineTime::advance(5, 1);
    object_free(&z->ob);
    EXPECT_EQ(jpatcheranimator_taskcount(a), 0);
    EXPECT_EQ(jpatcheranimator_isticking(a), 0);
}

TEST_F(PatcherAnimator, CancelledTasksAreNeverCalledAgain) {
    object *a = jpatcheranimator_get(p);
    std::vector<Step> mine, others, own;
    Animated *x = animated(a, &mine);
    Animated *y = animated(a, &others);
    Animated *z = animated(a, &own, 3); // cancels itself at its third step
    jpatcheranimator_addtask(a, &x->ob, nullptr, 300);
    jpatcheranimator_addtask(a, &z->ob, nullptr, 300);
    jpatcheranimator_addtask(a, &y->ob, nullptr, 300);
    jpatcheranimator_addtask(a, &x->ob, nullptr, 300);
    LineTime::advance(40, 1);
    const size_t seen = mine.size();
    EXPECT_EQ(seen, 4u); // both of its tasks, twice
    jpatcheranimator_canceltasks(a, &x->ob);
    EXPECT_EQ(jpatcheranimator_taskcount(a), 2);
    LineTime::advance(400, 1);
    EXPECT_EQ(mine.size(), seen);
    EXPECT_EQ(own.size(), 3u);
    ASSERT_FALSE(others.empty());
    EXPECT_EQ(others.back().done, 1);
    EXPECT_EQ(jpatcheranimator_taskcount(a), 0);
    // An object without "animate" is dropped at the next tick.
    static qorclass *plain_class =
        class_new("animator_test_plain", nullptr, nullptr, sizeof(object), nullptr, 0);
    auto *plain = static_cast<object *>(object_alloc(plain_class));
    jpatcheranimator_addtask(a, plain, nullptr, 300);
    EXPECT_EQ(jpatcheranimator_taskcount(a), 1);
    LineTime::advance(50, 1);
    EXPECT_EQ(jpatcheranimator_taskcount(a), 0);
    object_free(plain);
}

} // namespace
