// What the views' mapping commands reach in the parameter layer: which
// boxes are parameters and which can be mapped (their own parameter, or
// parameter mode they could turn on), the mapping mode of a top-level
// patcher told to every view below it, and one mapping deleted as one
// undo step.
#include "../../patcher/patcher_fixture.h"
#include "../record/registration_support.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"
#include "patcher/patcher_services.h"

#include "parameters/hub/parameter_hub.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/hub/patcher_parameters.h"
#include "patcherview/view/view_hooks.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/jgraphics.h"
#include "qor/patcher.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// A box whose object could be a parameter: its "parameter_enable" and
// "##parameter_hasminmax##", the first visible or not by class.
struct ParamBox {
    // The jbox sits first, so a ParamBox pointer can be handed to object calls such as object_free
    // as the box itself.
    jbox b;
    // Plain storage behind the two offset attributes. The tests write these fields directly, and
    // an attribute lookup then reads the same memory.
    qlong enable, minmax;
};

void parambox_free(ParamBox *x) { jbox_free(&x->b); }

// Visibility is set on the class attribute, not on an object, so a hidden and a shown
// "parameter_enable" need two classes. Both share the struct, the free method and the two
// attributes.
qorclass *parambox_class(bool invisible) {
    auto make = [](const char *name, bool hidden) {
        qorclass *k = class_new(name, nullptr, M(parambox_free), sizeof(ParamBox), nullptr, 0);
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new(gensym("parameter_enable"), gensym("long"), 0, nullptr,
                                         nullptr, offsetof(ParamBox, enable)));
        class_addattr(k, attr_offset_new(gensym("##parameter_hasminmax##"), gensym("long"), 0,
                                         nullptr, nullptr, offsetof(ParamBox, minmax)));
        // Only "parameter_enable" is hidden. "##parameter_hasminmax##" stays the same in both
        // classes, so the two differ in a single property.
        if (hidden)
            class_attr_addattr_parse(k, gensym("parameter_enable"), gensym("invisible"),
                                     gensym("long"), 0, "1");
        return k;
    };
    // Both classes are built on the first call, whichever one is asked for, and kept in statics.
    // Later calls return the same pointers and do not create a class of the same name twice.
    static qorclass *shown = make("param_mapping_test_box", false);
    static qorclass *hidden = make("param_mapping_test_box_hidden", true);
    return invisible ? hidden : shown;
}

// A view that logs the mapping mode it is told of.
struct ModeView {
    object ob;
    object *patcher;
    // Borrowed from the test, which declares it. Several views may share one log, so the number of
    // entries tells how many views were told.
    std::vector<std::string> *log;
};

// Colour components run from 0 to 1 and "%.0f" rounds them, so a blue of 239/255, about 0.94, logs
// as 1 and a red of 64/255, about 0.25, logs as 0. A null kind or colour is written as "null" or
// -1 and so shows up in the comparison instead of crashing. An empty kind leaves two spaces in a
// row, as in "0  1 0 0".
void *modeview_mappingenabled(ModeView *x, qlong on, symbol *kind, jrgb *colour) {
    char text[96];
    std::snprintf(text, sizeof text, "%lld %s %.0f %.0f %.0f", static_cast<long long>(on),
                  kind ? kind->name : "null", colour ? colour->red : -1.0,
                  colour ? colour->green : -1.0, colour ? colour->blue : -1.0);
    x->log->push_back(text);
    return nullptr;
}

// Takes the view off the patcher's list before its memory goes; otherwise the patcher would keep a
// dangling view. The patcher must still be alive at this point.
void modeview_free(ModeView *x) {
    if (x->patcher)
        jpatcher_unlinkview(x->patcher, &x->ob);
}

qorclass *modeview_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("param_mapping_test_view", nullptr, M(modeview_free),
                                sizeof(ModeView), nullptr, 0);
        // Registered as ATOM_CANT because the handler takes a plain integer, a symbol and a colour
        // pointer rather than atoms. Its signature has to match what the sender passes.
        class_addmethod(k, M(modeview_mappingenabled), "mappingenabled", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

class ParameterMappingMode : public PatcherTest {
protected:
    // The views go first, because modeview_free still uses their patchers; the fixture's own
    // teardown follows.
    void TearDown() override {
        for (ModeView *v : views)
            object_free(v);
        PatcherTest::TearDown();
    }
    // Builds the box by hand instead of through a constructor. The fields are set directly, so an
    // enable of 1 registers nothing; a test that wants a real parameter calls register_parameter
    // as well.
    ParamBox *parambox(object *p, bool invisible, qlong enable, qlong minmax) {
        auto *x = static_cast<ParamBox *>(object_alloc(parambox_class(invisible)));
        // The patcher is stored under "#P" before jbox_new, which is not given one among its
        // arguments.
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        jbox_iosetup(&x->b.b_ob, &x->b.b_ob);
        x->enable = enable;
        x->minmax = minmax;
        return x;
    }
    void modeview(object *p, std::vector<std::string> *log) {
        auto *v = static_cast<ModeView *>(object_alloc(modeview_class()));
        v->patcher = p;
        v->log = log;
        jpatcher_linkview(p, &v->ob);
        views.push_back(v);
    }
    // Each view made by modeview, kept here so that TearDown can free it.
    std::vector<ModeView *> views;
};

TEST_F(ParameterMappingMode, BoxesAreMappableByTheirParameterOrByTheModeTheyCouldTurnOn) {
    const qor::ViewHooks &hooks = qor::view_hooks();
    // The hooks are function pointers that may be unset, so they are checked before the first
    // call; a null slot would end the whole run instead of failing this test.
    ASSERT_TRUE(hooks.parameter_objectisparameter && hooks.parameter_objectismappable &&
                hooks.parameter_getparameterenablestate);
    object *p = patcher();
    // The hub exists before the table is checked, so the row "parameter mode on but in no hub"
    // gets its zeros from the box not being registered, not from a patcher without a hub.
    object *hub = parameter_get_hub_for_patcher(p, 1);
    ASSERT_NE(hub, nullptr);
    TestBox *named = box(p), *plain = box(p), *refused = box(p);
    register_parameter(&named->b.b_ob, "cutoff");
    register_parameter(&refused->b.b_ob, "gain");
    // The refusal is a value in the box's obex, not an attribute. The box stays a registered
    // parameter, so only the mappable answers drop to 0.
    object_obex_storelong(&refused->b.b_ob, gensym("parameter_mappable"), 0);
    // The last two arguments are enable and minmax. With (0, 1), could has a range and its mode
    // off, which makes it the one box here that is mappable only when modes that could be turned
    // on are counted.
    ParamBox *could = parambox(p, false, 0, 1), *on_no_param = parambox(p, false, 1, 1),
             *no_range = parambox(p, false, 0, 0), *shown = parambox(p, false, 1, 1),
             *hidden = parambox(p, true, 1, 1);
    register_parameter(&shown->b.b_ob, "shown");
    register_parameter(&hidden->b.b_ob, "hidden");

    // The column mappable is the answer with a last argument of 0, mappable_available the answer
    // with 1. In these rows state adds up as 1 for a registered parameter and 2 for a visible
    // "parameter_enable" with a range, so the shown parameter gives 1 + 2 = 3 and the hidden one
    // 1.
    const struct {
        const char *why;
        object *box;
        qlong isparameter, mappable, mappable_available, state;
    } cases[] = {
        {"a parameter without the attribute", &named->b.b_ob, 1, 1, 1, 1},
        {"no parameter, no attribute", &plain->b.b_ob, 0, 0, 0, 0},
        {"a parameter its object refuses to map", &refused->b.b_ob, 1, 0, 0, 1},
        {"parameter mode off, with a range", &could->b.b_ob, 0, 0, 1, 2},
        {"parameter mode on but in no hub", &on_no_param->b.b_ob, 0, 0, 0, 2},
        {"no range", &no_range->b.b_ob, 0, 0, 0, 0},
        {"a parameter with its attribute shown", &shown->b.b_ob, 1, 1, 1, 3},
        {"a parameter with its attribute hidden", &hidden->b.b_ob, 1, 1, 1, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(hooks.parameter_objectisparameter(p, k.box), k.isparameter);
        EXPECT_EQ(hooks.parameter_objectismappable(p, k.box, 0), k.mappable);
        // A state of 2 does not make a box available: on_no_param has it too, but its mode is
        // already on, so there is nothing left to turn on and the answer is 0.
        EXPECT_EQ(hooks.parameter_objectismappable(p, k.box, 1), k.mappable_available);
        EXPECT_EQ(hooks.parameter_getparameterenablestate(p, k.box), k.state);
    }
    // A null patcher or a null box is answered with 0, so a caller need not test for them first.
    EXPECT_EQ(hooks.parameter_objectisparameter(nullptr, &named->b.b_ob), 0);
    EXPECT_EQ(hooks.parameter_objectismappable(p, nullptr, 1), 0);
    EXPECT_EQ(hooks.parameter_getparameterenablestate(p, nullptr), 0);
}

TEST_F(ParameterMappingMode, TheModeIsTheTopLevelPatchersAndEveryViewBelowHearsOfIt) {
    const qor::ViewHooks &hooks = qor::view_hooks();
    ASSERT_TRUE(hooks.parameter_mappingenabled && hooks.parameter_ismapping);
    object *top = patcher();
    object *sub = subpatcher(top);
    box(top, sub); // which frees it
    std::vector<std::string> heard;
    // Both views write to one log, so two entries after a step mean that each was told once.
    modeview(top, &heard);
    modeview(sub, &heard);
    // With no mode set, the answer is the empty symbol and not a null pointer, so callers can
    // compare it directly.
    EXPECT_EQ(hooks.parameter_ismapping(top), gensym(""));

    // One call and what must hold after it: the patcher it is made on, its arguments and result,
    // the lines logged, and the mode both patchers then report.
    struct Step {
        const char *why;
        object *from;
        const char *kind;
        long on;
        qerr result;
        std::vector<std::string> heard;
        const char *mode;
    };
    // The steps run in order on the same patchers, and each starts from the mode the one before it
    // left. The refused "osc" therefore still expects "midi", and logs nothing because no view is
    // told of a refusal.
    const Step steps[] = {
        // In the host's MIDI and key assignment colours (64 52 239 and
        // 255 100 0), rounded.
        {"midi from inside", sub, "midi", 1, 0, {"1 midi 0 0 1", "1 midi 0 0 1"}, "midi"},
        {"an unknown kind is refused", top, "osc", 1, -1, {}, "midi"},
        {"key replaces midi", top, "key", 1, 0, {"1 key 1 0 0", "1 key 1 0 0"}, "key"},
        {"off, as Escape turns it off", top, "", 0, 0, {"0  1 0 0", "0  1 0 0"}, ""},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.why);
        heard.clear();
        // Called directly rather than through the hook, since the result code is part of what is
        // checked.
        EXPECT_EQ(parameter_map_mappingenabled(s.from, gensym(s.kind), s.on), s.result);
        EXPECT_EQ(heard, s.heard) << "the top-level view, then the subpatcher's";
        EXPECT_EQ(hooks.parameter_ismapping(top), gensym(s.mode));
        EXPECT_EQ(hooks.parameter_ismapping(sub), gensym(s.mode));
    }
    // Through the views' slot, as their "midimap" button calls it.
    heard.clear();
    // Started from the subpatcher, so this also shows that the hook reaches the top-level
    // patcher's view.
    hooks.parameter_mappingenabled(sub, gensym("midi"), 1);
    EXPECT_EQ(heard.size(), 2u);
    symbol *kind = nullptr;
    jrgb colour{};
    // Returns 1 while a mode is on and fills in both the kind and the colour.
    EXPECT_EQ(parameter_map_ismapping(top, &kind, &colour), 1);
    EXPECT_EQ(kind, gensym("midi"));
    // kind still holds "midi" from the call above, so finding it empty afterwards shows that the
    // outputs are rewritten even when the answer is 0. The colour then has the red of 1 that
    // switching off also reported.
    EXPECT_EQ(parameter_map_ismapping(patcher(), &kind, &colour), 0) << "another patcher's mode";
    EXPECT_EQ(kind, gensym(""));
    EXPECT_EQ(colour.red, 1.0);
}

TEST_F(ParameterMappingMode, DeletingOneMappingIsOneUndoStep) {
    object *p = patcher();
    EXPECT_EQ(parameter_map_deletemap_forsource(p, gensym("midi"), gensym("cutoff")), -1)
        << "no table";
    // Describes a single mapping from "7.ctrl" to "cutoff". The extra "zod" value matters only at
    // the end, where it shows that undo brings back the settings as well as the pair.
    dictionary *m = dictionary_new();
    dictionary_appendsym(m, gensym("srctype"), gensym("midi"));
    dictionary_appendsym(m, gensym("srcname"), gensym("7.ctrl"));
    dictionary_appendsym(m, gensym("dstname"), gensym("cutoff"));
    dictionary_appendfloat(m, gensym("zod"), 0.25);
    ASSERT_EQ(parameter_map_docreate_direct(p, m), 0);
    // Freed straight away, so whatever the map needs later, "zod" included, must outlive this
    // dictionary.
    object_free(m);
    // The table now exists, and a deletion has to match both the source type and the destination
    // name. One call gets the type wrong and the next the name, and the mapping survives both.
    EXPECT_EQ(parameter_map_deletemap_forsource(p, gensym("key"), gensym("cutoff")), QERR_GENERIC);
    EXPECT_EQ(parameter_map_deletemap_forsource(p, gensym("midi"), gensym("reso")), QERR_GENERIC);
    object *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    // Counted after the mapping is made and after the two failed deletions, so the difference
    // below belongs to the one successful deletion alone.
    const size_t before = jpatchercontroller_undomanager(c)->u_undostack->size();

    qor::view_hooks().parameter_deletemap_forsource(p, gensym("midi"), gensym("cutoff"));
    EXPECT_EQ(parameter_map_ismapped(p, gensym("midi"), gensym("cutoff")), 0);
    EXPECT_EQ(jpatchercontroller_undomanager(c)->u_undostack->size(), before + 1);

    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(parameter_map_ismapped(p, gensym("midi"), gensym("cutoff")), 1)
        << "undo maps it again";
    // The map is written out and read back because parameter_map_ismapped says only that a mapping
    // exists, not what it holds. The entry is nested as "parameter_map", then the source type,
    // then the destination name.
    dictionary *state = dictionary_new();
    parameter_map_appendtodictionary(p, state);
    // They start as null so that the assertions can catch a lookup that set nothing before the
    // next one dereferences it.
    object *table = nullptr, *type = nullptr, *entry = nullptr;
    dictionary_getdictionary(state, gensym("parameter_map"), &table);
    ASSERT_TRUE(table);
    dictionary_getdictionary(reinterpret_cast<dictionary *>(table), gensym("midi"), &type);
    ASSERT_TRUE(type);
    dictionary_getdictionary(reinterpret_cast<dictionary *>(type), gensym("cutoff"), &entry);
    ASSERT_TRUE(entry);
    double zod = 0;
    dictionary_getfloat(reinterpret_cast<dictionary *>(entry), gensym("zod"), &zod);
    EXPECT_EQ(zod, 0.25) << "with its settings";
    // Only the outer dictionary is freed; the nested ones were read through it and are not freed
    // separately.
    object_free(state);
}

} // namespace
} // namespace qor::test
