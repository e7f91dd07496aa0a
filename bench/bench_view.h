#pragma once

// What the canvas benchmarks share: a patcher of its own shown by a view
// without a window, with the view's canvas; the UI library is up for the
// scene's life, and the view and patcher go with it.
#include "bench/bench_patcher.h"

#include "boxes/base/box_record.h"
#include "boxes/objectbox/placeholder_object.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcherview.h"

#include "support/object_box.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::bench {

struct ViewScene {
    juce::ScopedJuceInitialiser_GUI ui;
    object *patcher = nullptr, *view = nullptr;
    PatcherComponent *canvas = nullptr;

    // An unlocked view of a new empty patcher; false when none was made.
    bool make_view() {
        patcher = new_patcher();
        patcherview_initclass();
        view = patcher ? qor::patcherview_make(patcher, nullptr, 1) : nullptr;
        if (!view)
            return false;
        patcherview_set_locked(view, 0);
        canvas = reinterpret_cast<patcherview *>(view)->v_component;
        return canvas != nullptr;
    }
    // An object box of a name no class answers to, placed at r: it stands
    // in for its object and grows an inlet and an outlet for lines.
    object *iolet_box(const qrect &r) {
        object *box = qor::test::make_object_box(patcher, "t b b");
        if (!box)
            return nullptr;
        if (jbox_numinlets(box) < 1)
            jbogus_makeinlet(box, 0);
        if (jbox_numoutlets(box) < 1)
            jbogus_makeoutlet(box, 0);
        jbox_set_patching_rect(box, &r);
        return box;
    }
    ~ViewScene() {
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
    }
};

} // namespace qor::bench
