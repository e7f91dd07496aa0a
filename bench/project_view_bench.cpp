// The project view over a model of 5,000 items against one of 500, in one
// run: a rebuild sorts, groups and filters each category once, so the
// ratio stays near the items' ratio of 10 (at most 12); and painting the
// rows on screen of 5,000 items against 50, which reads only the rows
// shown (at most 1.5).
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "support/window_settle.h"

#include "core/classes/class_record.h"
#include "projects/view/project_view.h"
#include "projects/view/project_view_component.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using qor::as_method;

// A model that answers the view from lists of its own, so the figures are
// the view's: six categories sharing the items.
struct Model {
    object ob;
    char viewmode;
    qlong sortmode;
    std::vector<symbol *> *names;
};
qorclass *s_model = nullptr;
symbol *s_categories[6];

qlong num(Model *) { return 6; }
void *reference(Model *, qlong i) { return i >= 0 && i < 6 ? s_categories[i] : nullptr; }
qlong items(Model *x, void *category, qlong *count, atom **atoms) {
    int c = 0;
    while (c < 6 && s_categories[c] != category)
        c++;
    std::vector<symbol *> mine;
    for (size_t i = size_t(c); i < x->names->size(); i += 6)
        mine.push_back((*x->names)[i]);
    *count = qlong(mine.size());
    *atoms = static_cast<atom *>(sysmem_newptr(qlong(mine.size() * sizeof(atom)) + 1));
    for (size_t i = 0; i < mine.size(); i++)
        atom_setsym(*atoms + i, mine[i]);
    return mine.empty() ? -1 : 0;
}
qlong none(Model *) { return -1; }
void *item(Model *, void *, symbol *name, const char **text, const char **kind, qlong *flags) {
    *text = name->name;
    *kind = "patcher";
    *flags = 7;
    return name;
}
void header(Model *, void *category, const char **text) {
    *text = static_cast<symbol *>(category)->name;
}
void nothing(Model *) {}

Model *model_new(size_t count) {
    if (!s_model) {
        for (int i = 0; i < 6; i++)
            s_categories[i] = gensym(("category" + std::to_string(i)).c_str());
        qorclass *c = class_new("projectviewbenchmodel", nullptr, nullptr, sizeof(Model), nullptr, 0);
        const std::pair<const char *, method> answers[] = {
            {"getnumcategories", as_method(num)},
            {"getcategoryreference", as_method(reference)},
            {"getitemsforcategory", as_method(items)},
            {"getexplicititemsforcategory", as_method(items)},
            {"getimplicititemsforcategoryitem", as_method(none)},
            {"getitemincategory", as_method(item)},
            {"getcategoryheadername", as_method(header)},
            {"regenerate_cacheselection", as_method(nothing)},
            {"regenerate_restoreselection", as_method(nothing)},
        };
        for (const auto &[name, fn] : answers)
            class_addmethod(c, fn, name, ATOM_CANT, 0);
        class_addattr(c, attr_offset_new(gensym("viewmode"), gensym("char"), 0, nullptr, nullptr,
                                         offsetof(Model, viewmode)));
        class_addattr(c, attr_offset_new(gensym("sortmode"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Model, sortmode)));
        class_register(gensym("nobox"), c);
        s_model = c;
    }
    auto *x = static_cast<Model *>(object_alloc(s_model));
    x->viewmode = 1;
    x->sortmode = 1;
    x->names = new std::vector<symbol *>;
    // Names in no order, so that sorting has work to do.
    for (size_t i = 0; i < count; i++)
        x->names->push_back(gensym(("Item " + std::to_string((i * 7919) % count) + ".qorpat").c_str()));
    return x;
}

// A view on a model, as the window holds it, 300 by 600.
struct View {
    explicit View(size_t count) : model(model_new(count)) {
        std::memset(&box, 0, sizeof box);
        box.model = &model->ob;
        box.model_is_object = 1;
        box.filtertext = gensym("item");
        component = std::make_unique<ProjectViewComponent>(&box, nullptr);
        component->setBounds(0, 0, 300, 600);
        // The tree lays its rows out on the message loop.
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
    }
    ~View() {
        component.reset();
        delete model->names;
        object_free(model);
    }
    double refresh() {
        return qor::bench::seconds([&] { component->regenerateTree(); });
    }
    double paint() {
        return qor::bench::seconds([&] {
            juce::Image image(juce::Image::ARGB, 300, 600, true);
            juce::Graphics g(image);
            component->paintEntireComponent(g, true);
        });
    }
    Model *model;
    qor::projectview::ProjectViewBox box;
    std::unique_ptr<ProjectViewComponent> component;
};

void BM_ProjectViewRefresh(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI ui;
    {
        View large(qor::bench::sized<size_t>(5000, 500)), small(qor::bench::sized<size_t>(500, 50));
        qor::bench::RatioTimer timer(state, 1, "refresh", "tenth_the_items");
        for (auto _ : state)
            timer.add(large.refresh(), small.refresh());
    }
}
BENCHMARK(BM_ProjectViewRefresh)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ProjectViewPaint(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI ui;
    {
        View large(qor::bench::sized<size_t>(5000, 500)), small(50);
        large.paint();
        small.paint();
        qor::bench::RatioTimer timer(state, 1, "paint", "fifty_items");
        for (auto _ : state)
            timer.add(large.paint(), small.paint());
    }
}
BENCHMARK(BM_ProjectViewPaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
