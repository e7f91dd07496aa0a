// The canvas's selections at the size a rubber band reaches: making a
// selection of 2,000 boxes exactly the same boxes plus one (a band calls
// it on every pointer move), against copying 2,000 pointers into a vector;
// and the selection summary the menu enablers read over 2,000 selected
// boxes and 2,000 selected lines, against a loop reading the same
// attributes directly; and twenty enable questions of the menu bar in one
// event over that selection, which fill the summary once, against one
// fill.
#include "bench/bench_view.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "boxes/base/box_record.h"
#include "boxes/lines/patchline_types.h"
#include "boxes/objectbox/placeholder_object.h"
#include "patcher/lines/patcher_lines.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/selection_info.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/patcherview_object.h"
#include "support/object_box.h"

#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/patchline.h"
#include "qor/styles.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace {

// The number of boxes selected and also of lines; the scene holds one box more.
const int kBoxes = qor::bench::sized(2000, 100);

// The vectors and the component arrays run in step: boxComponents[i] shows boxes[i], and
// lineComponents[i] shows lines[i], which joins boxes[i] to boxes[i + 1].
struct Scene : qor::bench::ViewScene {
    std::vector<object *> boxes, lines;
    juce::Array<SelectableComponent *> boxComponents, lineComponents;

    // kBoxes + 1 boxes in a chain of kBoxes lines.
    bool build() {
        if (!make_view())
            return false;
        // Runs to kBoxes inclusive. The extra box ends the last line of the chain and is the "plus
        // one" of the first benchmark.
        for (int i = 0; i <= kBoxes; i++) {
            // Rows of 50 without overlap: box 73 is in column 23 of row 1, at (1114, 52).
            const qrect r = qrect{10.0 + (i % 50) * 48, 10.0 + (i / 50) * 42, 40, 22};
            object *box = iolet_box(r);
            if (!box)
                return false;
            boxes.push_back(box);
            BoxComponent *c = canvas->boxComponentFromBox(box);
            if (!c)
                return false;
            boxComponents.add(c);
        }
        for (int i = 0; i < kBoxes; i++) {
            if (jpatcher_connectobj(patcher, boxes[size_t(i)], 0, boxes[size_t(i) + 1], 0, 0, 0,
                                    0) != 0)
                return false;
            // Connecting reports only success or failure, so the new line is looked up afterwards
            // by its two ends.
            object *line =
                jpatcher_getpatchline(patcher, boxes[size_t(i)], 0, boxes[size_t(i) + 1], 0);
            PatchlineComponent *c = line ? canvas->lineComponentFromLine(line) : nullptr;
            if (!c)
                return false;
            lines.push_back(line);
            lineComponents.add(c);
        }
        return true;
    }
    // The first kBoxes boxes, as a rubber band leaves them.
    void selectBoxes() {
        // Leaves out the extra box, so the last line of the chain runs from a selected box to one
        // that is not.
        juce::Array<SelectableComponent *> selected;
        for (int i = 0; i < kBoxes; i++)
            selected.add(boxComponents[i]);
        canvas->getBoxSelection()->setSelectedComponents(selected);
    }
};

void BM_SetSelectedComponentsPlusOneVsVectorCopy(benchmark::State &state) {
    Scene s;
    if (!s.build()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    juce::Array<SelectableComponent *> now, plus;
    for (int i = 0; i < kBoxes; i++)
        now.add(s.boxComponents[i]);
    plus = now;
    plus.add(s.boxComponents[kBoxes]);
    SelectedComponentSet *set = s.canvas->getBoxSelection();
    // The first timed call must already find kBoxes selected, as the later ones do.
    set->setSelectedComponents(now);
    // Kept outside the loop so that its storage is reused: after the first copy the baseline times
    // the copying, not an allocation.
    std::vector<SelectableComponent *> copy;
    qor::bench::RatioTimer pair(state, 1.0, "call", "vector_copy");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { set->setSelectedComponents(plus); });
        const double theirs = qor::bench::seconds([&] {
            copy.assign(now.begin(), now.end());
            benchmark::DoNotOptimize(copy.data());
        });
        pair.add(ours, theirs);
        // Without this step each later call would be given the selection already held, and no box
        // would be added.
        set->setSelectedComponents(now); // untimed: back to kBoxes
    }
    // Tested after the last reset, so a selection that lost or kept a box too many fails the run.
    if (set->getNumSelected() != kBoxes)
        state.SkipWithError("the selection is not what it was");
}
BENCHMARK(BM_SetSelectedComponentsPlusOneVsVectorCopy)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// What the summary reads of one box and one line, read directly.
int64_t direct(object *patcher, const std::vector<object *> &boxes,
               const std::vector<object *> &lines) {
    // The total means nothing in itself. It gives every read a use, so that the caller can keep
    // the compiler from dropping them.
    int64_t sum = 0;
    // Null for an empty list, in which case the box loop that compares against it doesn't run
    // either.
    symbol *first = boxes.empty() ? nullptr : object_classname(boxes[0]);
    symbol *kind = gensym("yez");
    for (object *line : lines) {
        sum += jpatchline_get_hidden(line) + (jpatchline_get_nummidpoints(line) > 0);
        // A line may have no wiretap; its flags are read only when there is one.
        if (object *tap = jpatchline_get_wiretap(line))
            sum += wiretap_get_flags(tap);
        sum += object_attr_getlong(line, gensym("disabled")) + jpatchline_issignaltype(line);
    }
    for (object *box : boxes) {
        jrgba c;
        sum += jbox_get_hidden(box) + jbox_get_ignoreclick(box) + jbox_get_background(box);
        // Adds 1 if either test holds. The style map is asked only when the box gives no colour of
        // its own, so a box costs one lookup or two.
        sum += jbox_get_color(box, &c) == QERR_NONE ||
               object_attr_attrname_forstylemap(box, gensym("color")) != nullptr;
        sum += jbox_get_understanding(box, gensym("info")) +
               (zgetfn(box, gensym("bfixwidth")) != nullptr);
        object *o = jbox_get_object(box);
        sum += o && object_classname_compare(o, kind);
        sum += jbox_get_presentation(box) + jbox_get_understanding(box, gensym("dblclick"));
        sum += object_classname(box) == first;
        // The attribute object is fetched only for boxes that ignore clicks, so for the others
        // this costs just the one test.
        if (jbox_get_ignoreclick(box)) {
            object *attr = static_cast<object *>(object_attr_get(box, gensym("ignoreclick")));
            sum += attr && object_attr_getlong(attr, gensym("usercanset"));
        }
    }
    // Read once per call, as it belongs to the patcher and not to a box or line.
    return sum + (object_attr_getsym(patcher, gensym("classnamespace")) != nullptr);
}

void BM_SelectionInfoVsDirectReads(benchmark::State &state) {
    Scene s;
    if (!s.build()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    s.selectBoxes();
    s.canvas->getLineSelection()->setSelectedComponents(s.lineComponents);
    // s.boxes has one entry more than the selection, so the baseline gets its own list of the
    // first kBoxes and reads just what is selected.
    std::vector<object *> selectedBoxes(s.boxes.begin(), s.boxes.begin() + kBoxes);
    _pvselinfo info{};
    qor::bench::RatioTimer pair(state, 1.0, "call", "direct_reads");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { s.canvas->menu_selectioninfo(&info); });
        int64_t sum = 0;
        const double theirs =
            qor::bench::seconds([&] { sum = direct(s.patcher, selectedBoxes, s.lines); });
        benchmark::DoNotOptimize(sum);
        pair.add(ours, theirs);
    }
    // Guards the ratio: a summary that missed part of the selection would look fast for the wrong
    // reason.
    if (info.boxcount != kBoxes || info.linecount != kBoxes)
        state.SkipWithError("the summary does not count the selection");
}
BENCHMARK(BM_SelectionInfoVsDirectReads)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The menu bar asks every item in one event: the summary is filled for
// the first question and read by the other nineteen.
void BM_TwentyEnableQuestionsVsOneFill(benchmark::State &state) {
    Scene s;
    if (!s.build()) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    s.selectBoxes();
    // Ten commands for twenty questions: the index i % 10 asks each of them twice, "cut" at i = 0
    // and again at i = 10.
    static const char *const commands[] = {"cut", "copy", "paste", "clear", "duplicate",
                                           "transform_object", "reference_enable", "selectall",
                                           "bringtofront", "sendtoback"};
    _pvselinfo info{};
    // Taken after the selection is made, so that only fills from the loop count towards the check.
    const qlong before = patcherview_selectioninfo_fills(s.view);
    int64_t events = 0;
    qor::bench::RatioTimer pair(state, 1.0, "event", "one_fill");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            // The begin and end calls mark one event. Both must stay inside the loop, because the
            // check below expects a new fill for each iteration.
            eventcontext_begin(EVENTCONTEXT_UI, EVENTCONTEXT_VARIANT_COMMAND, nullptr, nullptr);
            for (int i = 0; i < 20; i++)
                benchmark::DoNotOptimize(object_method(s.view, gensym("updatecommand"), gensym(commands[i % 10])));
            eventcontext_end();
        });
        events++;
        // Fills the summary directly on the canvas. The check below allows one counted fill per
        // iteration, the event's own, so this call must not add to the view's counter.
        const double theirs = qor::bench::seconds([&] { s.canvas->menu_selectioninfo(&info); });
        pair.add(ours, theirs);
    }
    // The conditional avoids dividing by zero when the loop has not run. After 100 events the
    // counter should have risen by 100, giving 1.
    state.counters["fills_per_event"] =
        double(patcherview_selectioninfo_fills(s.view) - before) / double(events ? events : 1);
    if (patcherview_selectioninfo_fills(s.view) - before != events)
        state.SkipWithError("the summary is not filled once per event");
}
BENCHMARK(BM_TwentyEnableQuestionsVsOneFill)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
