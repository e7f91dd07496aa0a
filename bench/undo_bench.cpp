// The undo history under load: a drag of 10,000 "setboxrect" steps in one
// transaction keeps one do and one undo invocation; adding to a command
// that already holds 10,000 entries costs about what it costs at 1,000
// ("ratio", the keyed merge never scans the list); and 100 pushes in one
// event write the undo log once ("log_writes"), timed against one direct
// write of the same log.
#include "patcher/controller/controller_record.h"
#include "patcher/patchers/patcher_object.h"
#include "patcher/patchers/patcher_record.h"
#include "patcher/undo/undo_record.h"
#include "platform/files/scoped_file_calls.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

qlong rect_match(invocation *a, invocation *b) {
    return a->i_message == b->i_message && a->i_argc > 2 && b->i_argc > 2 &&
           atom_getsym(a->i_argv) == atom_getsym(b->i_argv) &&
           atom_getsym(a->i_argv + 2) == atom_getsym(b->i_argv + 2);
}

uint64_t rect_key(invocation *x) {
    return std::hash<const void *>()(atom_getsym(x->i_argv)) * 31 +
           std::hash<const void *>()(atom_getsym(x->i_argv + 2));
}

invocation *setboxrect(symbol *box, double x) {
    atom a[7];
    atom_setsym(a, gensym("patching_rect"));
    atom_setlong(a + 1, 0);
    atom_setsym(a + 2, box);
    atom_setfloat(a + 3, x);
    atom_setfloat(a + 4, x);
    atom_setfloat(a + 5, 20);
    atom_setfloat(a + 6, 20);
    return invocation_new(nullptr, gensym("setboxrect"), 7, a);
}

std::vector<symbol *> box_ids(size_t count) {
    std::vector<symbol *> ids;
    for (size_t i = 0; i < count; i++)
        ids.push_back(gensym(("obj-" + std::to_string(i + 1)).c_str()));
    return ids;
}

void BM_DragKeepsOneDoAndOneUndo(benchmark::State &state) {
    symbol *box = gensym("obj-1");
    size_t dos = 0, undos = 0;
    for (auto _ : state) {
        undoable_command *c = undoable_command_new("Move");
        for (int step = 0; step < 10000; step++) {
            undoable_command_add_do_invocation(c, setboxrect(box, step + 1), rect_match, rect_key);
            undoable_command_add_undo_invocation(c, setboxrect(box, step), rect_match, rect_key);
        }
        dos = c->c_do->size();
        undos = c->c_undo->size();
        object_free(c);
    }
    state.counters["do_invocations"] = double(dos);
    state.counters["undo_invocations"] = double(undos);
}
BENCHMARK(BM_DragKeepsOneDoAndOneUndo)->Unit(benchmark::kMillisecond);

// Seconds for filling a command with one entry for each of `count`
// boxes, every add looking for an entry of its box first.
double fill(size_t count) {
    std::vector<symbol *> ids = box_ids(count);
    std::vector<invocation *> pending;
    for (symbol *id : ids)
        pending.push_back(setboxrect(id, 0));
    undoable_command *c = undoable_command_new("Align");
    double t = qor::bench::seconds([&] {
        for (invocation *i : pending)
            undoable_command_add_do_invocation(c, i, rect_match, rect_key);
    });
    object_free(c);
    return t;
}

// Seconds for 1,000 adds that merge into the entries of the first 1,000
// boxes of a command holding `held` boxes: the same boxes whatever is
// held, so that only a scan of the held entries would make the larger
// command slower.
double merges_at(size_t held) {
    constexpr size_t active = 1000;
    std::vector<symbol *> ids = box_ids(held);
    undoable_command *c = undoable_command_new("Align");
    for (symbol *id : ids)
        undoable_command_add_do_invocation(c, setboxrect(id, 0), rect_match, rect_key);
    std::vector<invocation *> pending;
    for (size_t i = 0; i < active; i++)
        pending.push_back(setboxrect(ids[(i * 7919) % active], double(i)));
    double t = qor::bench::seconds([&] {
        for (invocation *i : pending)
            undoable_command_add_do_invocation(c, i, rect_match, rect_key);
    });
    object_free(c);
    return t;
}

// "ratio": the time of an add to a command of 10,000 entries over one to
// a command of 1,000 (each the mean over filling the command);
// "merge_ratio" the same for adds that merge into an entry already held.
void BM_AddAt10000VsAt1000(benchmark::State &state) {
    double small = 0, large = 0, merge_small = 0, merge_large = 0;
    for (auto _ : state) {
        small += fill(1000) / 1000;
        double t = fill(10000) / 10000;
        large += t;
        state.SetIterationTime(t * 10000);
        merge_small += merges_at(1000);
        merge_large += merges_at(10000);
    }
    const double n = double(state.iterations());
    state.counters["ns_per_add_at_1000"] = small * 1e9 / n;
    state.counters["ns_per_add_at_10000"] = large * 1e9 / n;
    state.counters["ratio"] = small > 0 ? large / small : 0;
    state.counters["merge_ratio"] = merge_small > 0 ? merge_large / merge_small : 0;
}
BENCHMARK(BM_AddAt10000VsAt1000)->UseManualTime();

int g_log_writes = 0;

object *new_patcher() {
    jpatcher_initclass();
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    auto *p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    pound_p->thing = loading;
    return p;
}

void push_edits(undomanager *u, int count) {
    for (int i = 0; i < count; i++) {
        undoable_command *c = undoable_command_new("Nudge");
        undoable_command_add_do_invocation(c, setboxrect(gensym("obj-1"), i), nullptr, nullptr);
        undoable_command_add_undo_invocation(c, setboxrect(gensym("obj-1"), i - 1), nullptr,
                                             nullptr);
        undomanager_pushundoablecommand(u, c);
    }
}

// "ratio": 100 pushes and the event that follows them over one direct
// write of a log of the same length.
void BM_HundredPushesWriteTheLogOnce(benchmark::State &state) {
    qor::FileCalls counting = qor::file_calls();
    counting.rename = [](const char *from, const char *to) {
        g_log_writes++;
        return qor::system_file_calls().rename(from, to);
    };
    qor::ScopedFileCalls scope(counting);
    qor::bench::RatioTimer pair(state, 1, "event", "one_write");
    int writes = 0;
    for (auto _ : state) {
        object *p = new_patcher();
        undomanager *u =
            jpatchercontroller_undomanager(reinterpret_cast<jpatcher *>(p)->controller);
        g_log_writes = 0;
        double ours = qor::bench::seconds([&] {
            push_edits(u, 100);
            sched_dequeue();
        });
        writes = g_log_writes;
        double theirs = qor::bench::seconds([&] { undomanager_doupdatelogfile(u); });
        pair.add(ours, theirs);
        object_free(p); // and its log
    }
    state.counters["log_writes"] = writes;
}
BENCHMARK(BM_HundredPushesWriteTheLogOnce)->UseManualTime();

} // namespace
