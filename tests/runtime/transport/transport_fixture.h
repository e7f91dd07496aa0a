// The transport tests' world: the runtime fixture with the transport
// classes set up, a fresh transport of the test's own name on the global
// scheduler, a listener that records what a transport tells it, and a
// clock source whose functions the test steers.
#pragma once

#include "core/classes/class_record.h"
#include "runtime/transport/itm_record.h"
#include "tests/runtime/runtime_fixture.h"
#include "qor/attr.h"
#include "qor/itm.h"
#include "qor/message.h"
#include "qor/registry.h"
#include "qor/sysmem.h"

#include <string>
#include <utility>
#include <vector>

namespace qor::test {

struct TransportListener {
    object ob;
    std::vector<std::string> *heard;
};

inline void *transport_listener_notify(TransportListener *x, symbol *, symbol *message, void *, void *) {
    x->heard->push_back(message->name);
    return nullptr;
}

// What a steered clock source reports.
struct SourceState {
    static inline double ticks = 0;
    static inline qlong state = 0;
    static inline double tempo = 60;
};

inline void steer(itm_clocksource *s) {
    s->getticks = [](itm_clocksource *, itm *, double *v) { *v = SourceState::ticks; };
    s->getstate = [](itm_clocksource *, itm *) { return SourceState::state; };
    s->gettempo = [](itm_clocksource *, itm *, double *v) { *v = SourceState::tempo; };
}

class TransportTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        itm_initclass();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        name_ = gensym((std::string(info->test_suite_name()) + "." + info->name()).c_str());
        t = itm_new(name_, nullptr, nullptr);
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override {
        for (auto [l, target] : listeners_) {
            object_detach_byptr(l, target);
            object_free(l);
        }
        if (t)
            object_free(t);
        RuntimeTest::TearDown();
    }

    // A listener attached to x (the test's transport when null).
    void listen(void *x = nullptr) {
        static qorclass *c = [] {
            qorclass *k = class_new("itm_test_listener", nullptr, nullptr, sizeof(TransportListener),
                                    nullptr, 0);
            class_addmethod(k, as_method(transport_listener_notify), "notify", ATOM_CANT, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        auto *l = static_cast<TransportListener *>(object_alloc(c));
        l->heard = &heard;
        object_attach_byptr(l, x ? x : t);
        listeners_.push_back({l, x ? x : t});
    }

    // Starts the transport at the timer's time now.
    void start() {
        sched_poll(1);
        itm_resume(t);
    }
    // Moves the timer by ms and polls the global scheduler once.
    void run_for(double ms) { poll_at(RuntimeWorld::now.load() + ms); }
    // The same in polls a millisecond apart, as the timer thread would
    // wake the scheduler, so that clocks fire on time rather than late.
    void run_steps(double ms) {
        for (double end = RuntimeWorld::now.load() + ms; RuntimeWorld::now.load() < end;)
            run_for(1);
    }

    itm *t = nullptr;
    symbol *name_ = nullptr;
    std::vector<std::string> heard;

private:
    std::vector<std::pair<TransportListener *, void *>> listeners_;
};

} // namespace qor::test
