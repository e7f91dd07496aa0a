// The patcher's attributes: the registered table (names, types, access
// flags, attribute attributes) and what their getters and setters do
// beyond storing a value, seen through the attribute layer as every
// caller sees them.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/attributes/attribute_internal.h"
#include "patcher/attributes/patcher_attributes.h"
#include "patcher/patchers/patchers_hooks.h"
#include "support/hook_scope.h"
#include "support/atom_builders.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/hashtab.h"
#include "qor/linklist.h"
#include "qor/patcher.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

using qor::test::F;
using qor::test::L;
using qor::test::M;
using qor::test::PatcherTest;
using qor::test::S;
using qor::test::TestBox;
using Log = std::vector<std::string>;

// A view with the attributes the patcher reads of its views; it logs the
// patcher notifications it takes, as "change".
struct AttrView {
    // First in the struct, so the pointer object_alloc returns can be used both as an object and
    // as an AttrView.
    object ob;
    object *patcher;
    Log *log;
    char presentation;
    double zoomfactor;
    double rect[4];
};

// Takes the three notices the class registers and tells them apart by s. A patcher notice is
// logged by its bare name, a box or line notice with "line " in front, so a linenotify carrying
// linechanged becomes "line linechanged".
void *attrview_notice(AttrView *x, symbol *s, qlong argc, atom *argv) {
    if (argc >= 1)
        x->log->push_back(std::string(s == gensym("patchernotify") ? "" : "line ") +
                          atom_getsym(argv)->name);
    // The patcher is going away: with the pointer cleared, attrview_free does not try to unlink
    // from it later.
    if (s == gensym("patchernotify") && argc > 0 && atom_getsym(argv) == gensym("free"))
        x->patcher = nullptr;
    return nullptr;
}

void attrview_free(AttrView *x) {
    if (x->patcher)
        jpatcher_unlinkview(x->patcher, &x->ob);
}

// Built once, on the first call, and shared by later views. The attribute names are the ones the
// patcher looks up on a view, and each declared type has to match its field, since values are
// stored straight at the offset.
qorclass *attrview_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("patcher_attr_test_view", nullptr, M(attrview_free),
                                sizeof(AttrView), nullptr, 0);
        for (const char *name : {"boxnotify", "linenotify", "patchernotify"})
            class_addmethod(k, M(attrview_notice), name, ATOM_GIMME, 0);
        class_addattr(k, attr_offset_new(gensym("presentation"), gensym("char"), 0, nullptr,
                                         nullptr, offsetof(AttrView, presentation)));
        class_addattr(k, attr_offset_new(gensym("zoomfactor"), gensym("float64"), 0, nullptr,
                                         nullptr, offsetof(AttrView, zoomfactor)));
        class_addattr(k, attr_offset_array_new(gensym("rect"), gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(AttrView, rect)));
        return k;
    }();
    return c;
}

// A box with the background flag the patcher counts by.
struct BgBox {
    // The box part comes first, so a BgBox pointer also serves where a box or an object is
    // expected.
    jbox b;
    char background;
};

void bgbox_free(BgBox *x) { jbox_free(&x->b); }

qorclass *bgbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("patcher_attr_test_box", nullptr, M(bgbox_free), sizeof(BgBox),
                                nullptr, 0);
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new(gensym("background"), gensym("char"), 0, nullptr,
                                         nullptr, offsetof(BgBox, background)));
        return k;
    }();
    return c;
}

// Two kinds of view are used here: attrview() makes one whose own attributes the patcher can read
// and write, while watched() uses the fixture's logging view, for tests that look at notifications
// alone.
class PatcherAttributes : public PatcherTest {
protected:
    void TearDown() override {
        // Views go newest first and before the base tear-down, while the patchers they unlink from
        // still exist.
        for (auto it = views_.rbegin(); it != views_.rend(); ++it)
            object_free(*it);
        PatcherTest::TearDown();
    }
    AttrView *attrview(object *p, Log *log) {
        auto *v = static_cast<AttrView *>(object_alloc(attrview_class()));
        // The class has no constructor, so the fields are filled in by hand, and before linking,
        // because a notice that arrives once the view is linked already uses log.
        v->patcher = p;
        v->log = log;
        v->presentation = 0;
        v->zoomfactor = 1.0;
        std::fill(v->rect, v->rect + 4, 0.0);
        jpatcher_linkview(p, &v->ob);
        views_.push_back(&v->ob);
        return v;
    }
    // A patcher with a logging view whose own attributes stay untouched.
    object *watched(Log *log) {
        object *p = patcher();
        view(p, log);
        // Drops whatever linking the view logged, so a test sees just what its own calls cause.
        log->clear();
        return p;
    }
    // Goes through the attribute layer, as a caller would. An empty list is passed as a count of
    // zero, which is how the tests ask a setter about a missing value.
    static qerr set(object *p, const char *name, std::vector<atom> values) {
        return object_attr_setvalueof(p, gensym(name), qlong(values.size()), values.data());
    }
    static std::vector<double> doubles(object *p, const char *name) {
        double v[8];
        // The count is held to the buffer's eight, so a longer attribute would be cut short rather
        // than read past the end.
        const qlong n = object_attr_getdouble_array(p, gensym(name), 8, v);
        return std::vector<double>(v, v + std::min<qlong>(n, 8));
    }

    // A box of the patcher (which frees it) with the background flag.
    static BgBox *bgbox(object *p, char background) {
        auto *x = static_cast<BgBox *>(object_alloc(bgbox_class()));
        // The box finds its patcher under "#P" in jbox_new, so the entry has to be there first.
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        x->background = background;
        return x;
    }

private:
    std::vector<object *> views_;
};

// Patcher notifications as the fixture's logging view records them.
Log changes(const Log &log) {
    // Keeps the second word of each line that starts with the 14 characters "patchernotify ". In
    // "patchernotify title x" the next space is at 19, so five characters from 14 give "title";
    // with no further space, find returns npos and substr takes the rest. Lines from an AttrView
    // lack the prefix and are dropped.
    Log out;
    for (const std::string &line : log)
        if (line.rfind("patchernotify ", 0) == 0)
            out.push_back(line.substr(14, line.find(' ', 14) - 14));
    return out;
}

struct Row {
    const char *name;
    const char *type;
    qlong flags;
};

// The bit 0x100 hides an attribute from users and 0x200 stops them setting it. So RO, 0x202, can
// be read but not set, while ROH, 0x302, and IN, 0x300, allow users neither.
constexpr qlong RO = 0x202, ROH = 0x302, IN = 0x300;

// Nos. 1 to 92 in registration order (the style layer's sixteen stand
// between 89 and 90; nos. 90 and 91 are theirs with the patcher's setters).
const Row kTable[] = {
    {"box", "object", RO},
    {"locked", "char", RO},
    {"presentation", "char", 0},
    {"openinpresentation", "char", 0},
    {"count", "long", RO},
    {"fgcount", "long", RO},
    {"bgcount", "long", RO},
    {"numviews", "long", RO},
    {"numwindowviews", "long", RO},
    {"firstobject", "object", RO},
    {"lastobject", "object", RO},
    {"firstline", "object", RO},
    {"firstview", "object", RO},
    {"title", "symbol", 0},
    {"fulltitle", "symbol", RO},
    {"name", "symbol", RO},
    {"filename", "symbol", 0},
    {"abstraction", "char", 0},
    {"editedabstraction", "char", 0},
    {"filepath", "symbol", RO},
    {"vol", "long", RO},
    {"savefilepath", "symbol", RO},
    {"pathname", "symbol", ROH},
    {"fileversion", "long", 0},
    {"noedit", "char", 0},
    {"collective", "object", 0},
    {"cansave", "char", RO},
    {"dirty", "char", RO},
    {"bglocked", "char", 0},
    {"rect", "float64", 0},
    {"defrect", "float64", 0},
    {"openrect", "float64", 0},
    {"devicewidth", "float64", 0},
    {"deviceheight", "float64", 0},
    {"parentpatcher", "object", RO},
    {"toppatcher", "object", RO},
    {"qorclass", "symbol", RO},
    {"parentclass", "symbol", RO},
    {"controller", "object", RO},
    {"classnamespace", "symbol", IN},
    {"filetype", "symbol", RO},
    {"project", "object", 0},
    {"default_plcolor", "float64", 0},
    {"default_sigplcolor", "float64", 0},
    {"default_matrixplcolor", "float64", 0},
    {"default_multichannelplcolor", "float64", 0},
    {"locked_iocolor", "float64", 0},
    {"unlocked_iocolor", "float64", 0},
    {"boguscolor", "float64", 0},
    {"gridsize", "float64", 0},
    {"gridonopen", "char", 0},
    {"gridsnaponopen", "char", 0},
    {"objectsnaponopen", "char", 0},
    {"defaultfocusbox", "symbol", 0},
    {"enablehscroll", "char", 0},
    {"enablevscroll", "char", 0},
    {"boxanimatetime", "int32", 0},
    {"fontname", "symbol", 0},
    {"fontface", "int32", 0},
    {"fontsize", "float64", 0},
    {"statusbarvisible", "char", 0},
    {"toolbarvisible", "char", 0},
    {"lefttoolbarpinned", "char", 0},
    {"toptoolbarpinned", "char", 0},
    {"righttoolbarpinned", "char", 0},
    {"bottomtoolbarpinned", "char", 0},
    {"toolbars_unpinned_last_save", "char", 0},
    {"tallnewobj", "char", 0},
    {"subpatcher_template", "symbol", 0},
    {"toolbarid", "symbol", 0},
    {"importing", "char", 0},
    {"save_frozen_text", "char", 0},
    {"zoomfactor", "float64", 0},
    {"inlettargetwidth", "float64", 0},
    {"inletscaleratio", "float64", 0},
    {"inletinset", "float64", 0},
    {"showontab", "atom", 0},
    {"showrootpatcherontab", "char", 0},
    {"helpsidebarclosed", "char", 0},
    {"description", "symbol", 0},
    {"digest", "symbol", 0},
    {"tags", "symbol", 0},
    {"saver", "object", IN},
    {"showcpuusage", "char", 0},
    {"ishelpfile", "char", 0},
    {"lockededit", "char", 0},
    {"newviewdisabled", "char", 0},
    {"workspacedisabled", "char", 0},
    {"globalpatchername", "symbol", 0},
    {"locked_bgcolor", "float64", 0},
    {"editing_bgcolor", "float64", 0},
    {"isolateaudio", "char", 0},
};

TEST_F(PatcherAttributes, TheNinetyTwoAreRegisteredWithTheirTypesAndAccess) {
    object *p = patcher();
    ASSERT_EQ(std::size(kTable), 92u);
    for (const Row &row : kTable) {
        SCOPED_TRACE(row.name);
        auto *attr = reinterpret_cast<qorattr *>(object_attr_get(p, gensym(row.name)));
        ASSERT_NE(attr, nullptr);
        EXPECT_STREQ(attr->a_type->name, row.type);
        EXPECT_EQ(attr->a_flags & 0x303, row.flags);
        // Users may read exactly what is not internal or user-hidden.
        EXPECT_EQ(object_attr_usercanget(p, gensym(row.name)) != 0, !(row.flags & 0x100));
        EXPECT_EQ(object_attr_usercanset(p, gensym(row.name)) != 0, !(row.flags & 0x200));
    }
    qlong count = 0;
    symbol **names = nullptr;
    ASSERT_EQ(object_attr_getnames(p, &count, &names), QERR_NONE);
    sysmem_freeptr(names);
    // The sum is 121. Counting the names catches an attribute that was added without a row or a
    // place in the sum, which the lookups by name cannot see.
    EXPECT_EQ(count, 92 + 14 + 2 + 10 + 3)
        << "the style layer adds fourteen more besides the two colours, \"style\" and "
           "\"parentstyle\", and the fill's dictionary with its nine entries; the snapshot "
           "list \"autosave\", \"autosavesnapshot\" and \"snapshotvalid\"";
}

// What the class holds when the style layer is handed it.
struct StyleHandOff {
    bool called = false;
    bool had_globalpatchername = false;
    bool had_isolateaudio = false;
};

// The hook is a plain function and carries no state of its own, so the test reads its findings
// from this one shared object.
StyleHandOff &handoff() {
    static StyleHandOff h;
    return h;
}

void record_handoff(qorclass *c) {
    // Stands in for the style layer: it notes which of the two attributes the class already has,
    // then adds locked_bgcolor but leaves editing_bgcolor out, so the test meets both a colour
    // made by the layer and one that is not.
    handoff() = {true, class_attr_get(c, gensym("globalpatchername")) != nullptr,
                 class_attr_get(c, gensym("isolateaudio")) != nullptr};
    class_addattr(c, attr_offset_array_new(gensym("locked_bgcolor"), gensym("float64"), 4, 0,
                                           nullptr, nullptr, 0,
                                           offsetof(jpatcher, locked_bgcolor)));
}

// Registered, so that it lives as every class does.
qorclass *fresh_class(const char *stem) {
    // The instance size is a jpatcher's because the attributes address their values by offsets in
    // that struct. The unique name keeps the registration from clashing with another class.
    qorclass *c = class_new(qor::test::unique_name("patcher_attr_", stem).c_str(), nullptr,
                            nullptr, sizeof(jpatcher), nullptr, 0);
    if (c)
        class_register(gensym("nobox"), c);
    return c;
}

TEST_F(PatcherAttributes, TheStyleLayerGetsTheClassBetweenNosEightyNineAndNinety) {
    // The hooks are emptied before the test's own is set, in that order, so record_handoff is the
    // one that stays.
    qor::test::HooksEmptied<qor::PatchersHooks> no_styles(qor::patchers_hooks());
    qor::patchers_hooks().class_style_init = record_handoff;
    qorclass *c = fresh_class("handoff");
    jpatcher_attributes_init(c);
    EXPECT_TRUE(handoff().called);
    // globalpatchername is no. 89 and isolateaudio no. 92, so finding the first and not the second
    // places the call between them.
    EXPECT_TRUE(handoff().had_globalpatchername);
    EXPECT_FALSE(handoff().had_isolateaudio);
    // The style layer's colour keeps its storage and takes the patcher's setter.
    auto *locked = reinterpret_cast<qorattr *>(class_attr_get(c, gensym("locked_bgcolor")));
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(reinterpret_cast<void *>(locked->a_set),
              reinterpret_cast<void *>(jpatcher_attrsetlockedbgcolor));
    EXPECT_NE(class_attr_get(c, gensym("editing_bgcolor")), nullptr)
        << "a colour the style layer did not make is made by the patcher";
}

TEST_F(PatcherAttributes, AttributeAttributesCarryLabelsCategoriesStylesAndMarks) {
    object *p = patcher();
    // prop reads an attribute of an attribute as a symbol, mark reads it as a number; "invisible"
    // on title shows a mark that is off, 0.
    auto prop = [p](const char *attr, const char *name) {
        return object_attr_attr_getsym(p, gensym(attr), gensym(name));
    };
    auto mark = [p](const char *attr, const char *name) {
        return object_attr_attr_getlong(p, gensym(attr), gensym(name));
    };
    EXPECT_EQ(prop("openinpresentation", "label"), gensym("Open in Presentation"));
    EXPECT_EQ(prop("openinpresentation", "category"), gensym("View"));
    EXPECT_EQ(prop("openinpresentation", "style"), gensym("onoff"));
    EXPECT_EQ(mark("openinpresentation", "basic"), 1);
    EXPECT_EQ(mark("openinpresentation", "selfsave"), 1);
    EXPECT_EQ(prop("openrect", "label"), gensym("Fixed Initial Window Location"));
    EXPECT_EQ(prop("boguscolor", "label"), gensym("Bogus Object Color"));
    EXPECT_EQ(prop("description", "style"), gensym("text_onesymbol"));
    EXPECT_EQ(mark("description", "save"), 1);
    EXPECT_EQ(mark("box", "invisible"), 1);
    EXPECT_EQ(mark("locked_bgcolor", "selfsave"), 1);
    EXPECT_EQ(mark("fontname", "paint"), 1);
    EXPECT_EQ(mark("title", "invisible"), 0);

    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(p, gensym("fontface"), gensym("enumvals"), &argc, &argv),
              QERR_NONE);
    ASSERT_EQ(argc, 4);
    EXPECT_EQ(atom_getsym(argv + 3), gensym("bold italic"));
    sysmem_freeptr(argv);
    // Both values are reset because argv still holds the pointer just freed, and a getter that
    // found a size and a pointer could take them for a buffer to fill.
    argc = 0;
    argv = nullptr;
    ASSERT_EQ(object_attr_attr_getvalueof(p, gensym("default_plcolor"), gensym("default"), &argc,
                                          &argv),
              QERR_NONE);
    ASSERT_EQ(argc, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(argv + 3), 0.9);
    sysmem_freeptr(argv);
}

TEST_F(PatcherAttributes, PresentationReadsMinusOneWithoutAViewAndTheViewsModeWithOne) {
    object *p = patcher();
    // The set is accepted although no view is there to hold the mode. The getter then says -1 and
    // not 0, since 0 is a mode a view can really have.
    EXPECT_EQ(set(p, "presentation", {L(1)}), QERR_NONE);
    EXPECT_EQ(object_attr_getchar(p, gensym("presentation")), -1);
    EXPECT_EQ(jpatcher_get_presentation(p), -1);

    object *q = patcher();
    Log log;
    AttrView *a = attrview(q, &log);
    AttrView *b = attrview(q, &log);
    EXPECT_EQ(object_attr_getchar(q, gensym("presentation")), 0);
    EXPECT_EQ(jpatcher_set_presentation(q, 1), QERR_NONE);
    EXPECT_EQ(a->presentation, 1);
    EXPECT_EQ(b->presentation, 1);
    EXPECT_EQ(object_attr_getchar(q, gensym("presentation")), 1);
    EXPECT_EQ(record(q)->presentation, 0) << "the views hold the mode";
}

TEST_F(PatcherAttributes, GridSizeKeepsComponentsOfOneOrLessButStillAnnouncesSnapping) {
    Log log;
    object *p = watched(&log);
    // 0.5 is not above one, so both components stay at 15, yet the call succeeds and one
    // snaptogrid goes out.
    EXPECT_EQ(set(p, "gridsize", {F(0.5)}), QERR_NONE);
    EXPECT_EQ(doubles(p, "gridsize"), (std::vector<double>{15, 15}));
    EXPECT_EQ(changes(log), Log{"snaptogrid"});

    // A single number sets both directions. The repeat with 20 and 20 adds no notice, so three
    // sets leave two entries in the log.
    EXPECT_EQ(set(p, "gridsize", {L(20)}), QERR_NONE);
    EXPECT_EQ(doubles(p, "gridsize"), (std::vector<double>{20, 20}));
    EXPECT_EQ(set(p, "gridsize", {L(20), L(20)}), QERR_NONE);
    EXPECT_EQ(changes(log), (Log{"snaptogrid", "snaptogrid"})) << "an unchanged grid is quiet";

    EXPECT_EQ(jpatcher_set_gridsize(p, 8, 12), QERR_NONE);
    double y = 0;
    // A null out-pointer is skipped, so a caller may ask for one component; a null patcher is an
    // error instead.
    EXPECT_EQ(jpatcher_get_gridsize(p, nullptr, &y), QERR_NONE);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(jpatcher_get_gridsize(nullptr, nullptr, &y), QERR_GENERIC);
}

TEST_F(PatcherAttributes, FixedInitialRectangleResizesOnlyANonzeroDeviceSize) {
    Log log;
    object *p = watched(&log);
    EXPECT_EQ(set(p, "openrect", {L(10), L(10), L(300), L(200)}), QERR_NONE);
    EXPECT_EQ(doubles(p, "openrect"), (std::vector<double>{10, 10, 300, 200}));
    EXPECT_EQ(object_attr_getfloat(p, gensym("devicewidth")), 0);
    EXPECT_EQ(changes(log), Log{"redraw"});

    // The first set left the device size at 0. Once the width is 400 the same rectangle turns it
    // into 300, while the height, still 0, is left alone.
    EXPECT_EQ(set(p, "devicewidth", {L(400)}), QERR_NONE);
    EXPECT_EQ(set(p, "openrect", {L(10), L(10), L(300), L(200)}), QERR_NONE);
    EXPECT_EQ(object_attr_getfloat(p, gensym("devicewidth")), 300);
    EXPECT_EQ(object_attr_getfloat(p, gensym("deviceheight")), 0);

    EXPECT_EQ(set(p, "openrect", {L(1), L(2), L(3)}), QERR_GENERIC);
    EXPECT_EQ(doubles(p, "openrect"), (std::vector<double>{10, 10, 300, 200}));
}

TEST_F(PatcherAttributes, SettersThatNeedAValueRefuseNoneAndChangeNothing) {
    object *p = patcher();
    for (const char *name : {"openinpresentation", "enablehscroll", "enablevscroll",
                             "toolbarvisible", "tallnewobj", "zoomfactor", "toolbarid",
                             "gridsize", "collective", "rect", "openrect", "noedit"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(set(p, name, {}), QERR_GENERIC);
    }
    EXPECT_EQ(object_attr_getchar(p, gensym("enablehscroll")), 1);
    EXPECT_EQ(object_attr_getfloat(p, gensym("zoomfactor")), 1.0);
    // A short rectangle is refused too. With no view, rect would land in defrect, so that is where
    // an unwanted change would show.
    EXPECT_EQ(set(p, "rect", {L(1), L(2), L(3)}), QERR_GENERIC);
    EXPECT_EQ(doubles(p, "defrect"), (std::vector<double>{0, 0, 640, 480}));
}

TEST_F(PatcherAttributes, NoEditRefusesZeroAndReachesNestedPatchers) {
    object *p = patcher();
    object *inner = subpatcher(p);
    ASSERT_NE(inner, nullptr);
    box(p, inner);
    // Zero is an error both before and after the flag is on, so through this attribute noedit can
    // be turned on but not off.
    EXPECT_EQ(set(p, "noedit", {L(0)}), QERR_GENERIC);
    EXPECT_EQ(object_attr_getchar(p, gensym("noedit")), 0);
    EXPECT_EQ(set(p, "noedit", {L(1)}), QERR_NONE);
    EXPECT_EQ(jpatcher_get_noedit(p), 1);
    EXPECT_EQ(jpatcher_get_noedit(inner), 1);
    EXPECT_EQ(set(p, "noedit", {L(0)}), QERR_GENERIC);
    EXPECT_EQ(jpatcher_get_noedit(p), 1);

    object *abstraction = patcher();
    // The getter also answers 1 for an abstraction whose own noedit was never set, until
    // editedabstraction is 1. The fields are written directly to set up that state.
    record(abstraction)->abstraction = 1;
    EXPECT_EQ(jpatcher_get_noedit(abstraction), 1);
    record(abstraction)->editedabstraction = 1;
    EXPECT_EQ(jpatcher_get_noedit(abstraction), 0);
}

TEST_F(PatcherAttributes, TheBogusColourIsOneForEveryPatcher) {
    Log log_a, log_b;
    object *a = watched(&log_a);
    object *b = watched(&log_b);
    const std::vector<double> before = doubles(b, "boguscolor");
    EXPECT_EQ(before, (std::vector<double>{0.73, 0.62, 0.52, 0.35}));
    // Setting the colour on a and reading it on b shows one shared value, but the redraw goes to
    // the patcher it was set through and b's view hears nothing.
    EXPECT_EQ(set(a, "boguscolor", {F(0.1), F(0.2), F(0.3), F(0.4)}), QERR_NONE);
    EXPECT_EQ(doubles(b, "boguscolor"), (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(changes(log_a), Log{"redraw"});
    EXPECT_TRUE(changes(log_b).empty());
    // The colour outlives both patchers, so it is put back; a later test would otherwise start
    // from 0.1, 0.2, 0.3, 0.4.
    std::vector<atom> restore;
    for (double v : before)
        restore.push_back(F(v));
    set(a, "boguscolor", restore);
}

TEST_F(PatcherAttributes, ToolbarIdSetToItsValueSendsNothing) {
    Log log;
    object *p = watched(&log);
    // The id is already empty, so this set leaves the status bar at 2. Further down the same call
    // follows "mine", is a real change, and takes statusbarvisible to 0.
    EXPECT_EQ(set(p, "toolbarid", {S("")}), QERR_NONE);
    EXPECT_TRUE(changes(log).empty());
    EXPECT_EQ(object_attr_getchar(p, gensym("statusbarvisible")), 2) << "nothing changed";

    EXPECT_EQ(set(p, "toolbarid", {S("mine")}), QERR_NONE);
    EXPECT_EQ(changes(log), Log{"toolbarid"});
    EXPECT_EQ(set(p, "toolbarid", {S("mine")}), QERR_NONE);
    EXPECT_EQ(changes(log), Log{"toolbarid"});
    // No toolbar layer knows "mine": only the empty id lets the status bar go.
    EXPECT_EQ(object_attr_getchar(p, gensym("statusbarvisible")), 2);
    EXPECT_EQ(set(p, "toolbarid", {S("")}), QERR_NONE);
    EXPECT_EQ(object_attr_getchar(p, gensym("statusbarvisible")), 0);
    EXPECT_EQ(set(p, "toolbarid", {L(3)}), QERR_GENERIC);
}

TEST_F(PatcherAttributes, BoxAnimateTimeIsClippedToTenSeconds) {
    object *p = patcher();
    // Pairs of the value given and the value kept, in milliseconds: 20000 is cut to 10000, -5 is
    // raised to 0, and the limit itself passes.
    const std::pair<qlong, qlong> cases[] = {{500, 500}, {20000, 10000}, {-5, 0}, {10000, 10000}};
    for (auto [given, kept] : cases) {
        EXPECT_EQ(set(p, "boxanimatetime", {L(given)}), QERR_NONE);
        EXPECT_EQ(object_attr_getlong(p, gensym("boxanimatetime")), kept) << given;
    }
}

TEST_F(PatcherAttributes, NamesTitlesAndClasses) {
    object *p = patcher();
    EXPECT_EQ(jpatcher_get_filename(p), gensym(""));
    // The atoms are joined with single spaces into one symbol: "my", 3 and "patch" give "my 3
    // patch".
    EXPECT_EQ(set(p, "title", {S("my"), L(3), S("patch")}), QERR_NONE);
    EXPECT_EQ(jpatcher_get_title(p), gensym("my 3 patch"));
    EXPECT_EQ(jpatcher_get_filename(p), gensym("my 3 patch")) << "no file: the title";
    EXPECT_EQ(object_attr_getsym(p, gensym("fulltitle")), gensym("my 3 patch"));
    // Written straight into the record; once there is a file name it takes precedence over the
    // title.
    record(p)->filename = gensym("thing.qorpat");
    EXPECT_EQ(jpatcher_get_filename(p), gensym("thing.qorpat"));

    EXPECT_EQ(set(p, "title", {S(std::string(600, 'x').c_str())}), QERR_NONE);
    EXPECT_EQ(std::strlen(jpatcher_get_title(p)->name), 511u);

    EXPECT_EQ(jpatcher_get_qorclass(p), gensym("jpatcher"));
    EXPECT_EQ(jpatcher_get_parentclass(p), gensym(""));
    EXPECT_EQ(jpatcher_get_toppatcher(p), p);
    object *inner = subpatcher(p);
    // inner answers for its parent once it sits in a box of p, while p, with no parent, is its own
    // top patcher.
    box(p, inner);
    EXPECT_EQ(jpatcher_get_parentclass(inner), gensym("jpatcher"));
    EXPECT_EQ(jpatcher_get_parentpatcher(inner), p);
    EXPECT_EQ(jpatcher_get_toppatcher(inner), p);
    EXPECT_EQ(object_attr_getsym(inner, gensym("filetype")), gensym("JSON"));
}

TEST_F(PatcherAttributes, LockedAndDirtyStoreNothingThroughTheirSetters) {
    object *p = patcher();
    // Both setters report success and leave the value alone. The lock changes through
    // jpatcher_set_locked instead, as the last two lines show.
    EXPECT_EQ(set(p, "dirty", {L(1)}), QERR_NONE);
    EXPECT_EQ(jpatcher_get_dirty(p), 0);
    EXPECT_EQ(set(p, "locked", {L(0)}), QERR_NONE);
    EXPECT_EQ(jpatcher_get_locked(p), 1);
    EXPECT_EQ(jpatcher_set_locked(p, 0), QERR_NONE);
    EXPECT_EQ(jpatcher_get_locked(p), 0);
}

TEST_F(PatcherAttributes, BoxAndLineCountsAndEnds) {
    object *p = patcher();
    EXPECT_EQ(jpatcher_get_count(p), 0);
    EXPECT_EQ(jpatcher_get_firstobject(p), nullptr);
    TestBox *a = box(p);
    TestBox *b = box(p);
    // One box of three is a background box, so the counts split 1 and 2. Newest first makes c the
    // first object and a, made first, the last.
    BgBox *c = bgbox(p, 1);
    object *ab = line(p, a, 0, b, 0);
    EXPECT_EQ(jpatcher_get_count(p), 3);
    EXPECT_EQ(object_attr_getlong(p, gensym("bgcount")), 1);
    EXPECT_EQ(object_attr_getlong(p, gensym("fgcount")), 2);
    EXPECT_EQ(jpatcher_get_firstobject(p), &c->b.b_ob) << "newest first";
    EXPECT_EQ(jpatcher_get_lastobject(p), &a->b.b_ob);
    EXPECT_EQ(jpatcher_get_firstline(p), ab);
    EXPECT_EQ(object_attr_getlong(p, gensym("numviews")), 0);
    Log log;
    view(p, &log);
    EXPECT_EQ(object_attr_getlong(p, gensym("numviews")), 1);
}

TEST_F(PatcherAttributes, LineColoursNotifyEveryLineEvenWhenUnchanged) {
    object *p = patcher();
    TestBox *a = box(p);
    TestBox *b = box(p);
    line(p, a, 0, b, 0);
    line(p, b, 0, a, 0);
    Log log;
    AttrView *v = attrview(p, &log);
    (void)v;
    const std::vector<double> colour = doubles(p, "default_plcolor");
    // Two numbers are too few for a colour, so the old one stays, yet the call succeeds and both
    // lines are told. Three numbers are enough, and alpha becomes 1.0.
    EXPECT_EQ(set(p, "default_plcolor", {F(0.5), F(0.5)}), QERR_NONE);
    EXPECT_EQ(doubles(p, "default_plcolor"), colour) << "fewer than three numbers";
    EXPECT_EQ(log, (Log{"line linechanged", "line linechanged"}));
    EXPECT_EQ(set(p, "default_sigplcolor", {F(0.1), F(0.2), F(0.3)}), QERR_NONE);
    EXPECT_EQ(doubles(p, "default_sigplcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1.0}));
}

TEST_F(PatcherAttributes, BackgroundColoursFillOrKeepMissingComponents) {
    Log log;
    object *p = watched(&log);
    // Two components are given. The locked colour fills the rest with blue 0 and alpha 1, while
    // the editing colour below keeps its old four numbers.
    EXPECT_EQ(set(p, "locked_bgcolor", {F(0.25), F(0.5)}), QERR_NONE);
    EXPECT_EQ(doubles(p, "locked_bgcolor"), (std::vector<double>{0.25, 0.5, 0, 1}));
    jrgba colour = {};
    EXPECT_EQ(jpatcher_get_bgcolor(p, &colour), QERR_NONE);
    EXPECT_EQ(colour.green, 0.5);
    const std::vector<double> editing = doubles(p, "editing_bgcolor");
    EXPECT_EQ(set(p, "editing_bgcolor", {F(0.25), F(0.5)}), QERR_NONE);
    EXPECT_EQ(doubles(p, "editing_bgcolor"), editing);
    EXPECT_EQ(changes(log), (Log{"locked_bgcolor", "bgcolor"}));
}

TEST_F(PatcherAttributes, ZoomAndRectangleFollowTheFirstViewWhenThereIsOne) {
    object *p = patcher();
    // With no view the zoom goes to the record and the rectangle to defrect. With one linked, both
    // go to the view: its width, rect[2], becomes 3, and defrect keeps 5, 6, 700, 500.
    EXPECT_EQ(set(p, "zoomfactor", {F(2.0)}), QERR_NONE);
    EXPECT_EQ(record(p)->zoomfactor, 2.0);
    qrect r = {5, 6, 700, 500};
    EXPECT_EQ(jpatcher_set_rect(p, &r), QERR_NONE);
    EXPECT_EQ(doubles(p, "defrect"), (std::vector<double>{5, 6, 700, 500}));

    Log log;
    AttrView *v = attrview(p, &log);
    EXPECT_EQ(set(p, "zoomfactor", {F(1.5)}), QERR_NONE);
    EXPECT_EQ(v->zoomfactor, 1.5);
    EXPECT_EQ(jpatcher_set_rect(p, &(r = {1, 2, 3, 4})), QERR_NONE);
    EXPECT_EQ(v->rect[2], 3);
    qrect shown = {};
    EXPECT_EQ(jpatcher_get_rect(p, &shown), QERR_NONE);
    EXPECT_EQ(shown.height, 4);
    EXPECT_EQ(doubles(p, "defrect"), (std::vector<double>{5, 6, 700, 500}));
}

// An accessor's set is the attribute's set: the views hear the setter's
// notification once, and nothing of the accessor's own.
TEST_F(PatcherAttributes, AccessorsAddNoNotificationOfTheirOwn) {
    // One patcher is driven by accessors and the other by the attribute layer with the same
    // values. The whole logs are compared, so an extra line of another kind would show too.
    Log by_accessor, by_attribute;
    object *p = watched(&by_accessor);
    object *q = watched(&by_attribute);
    jpatcher_set_title(p, gensym("t"));
    set(q, "title", {S("t")});
    qrect r = {1, 1, 2, 2};
    jpatcher_set_defrect(p, &r);
    set(q, "defrect", {L(1), L(1), L(2), L(2)});
    jpatcher_set_gridsize(p, 30, 30);
    set(q, "gridsize", {L(30), L(30)});
    EXPECT_EQ(by_accessor, by_attribute);
    // Guards against two empty logs comparing equal. Three sets give two patcher notices, as
    // defrect sends none.
    EXPECT_EQ(changes(by_accessor), (Log{"title", "snaptogrid"}));
}

TEST_F(PatcherAttributes, FurtherPatcherFunctions) {
    object *p = patcher();
    EXPECT_TRUE(jpatcher_is_patcher(p));
    EXPECT_FALSE(jpatcher_is_patcher(nullptr));
    const std::pair<const char *, qlong> spaces[] = {{"box", 1}, {"", 1}, {"dsp.yez", 0}, {"x", 0}};
    for (auto [space, expected] : spaces) {
        record(p)->classnamespace = gensym(space);
        EXPECT_EQ(jpatcher_is_box_namespace(p), expected) << space;
    }
    // The loop leaves the namespace at "x", which gives "yX"; "dsp.yez" gives "yDSP", the part
    // before the dot in capitals behind a "y".
    EXPECT_EQ(object_attr_getsym(p, gensym("filetype")), gensym("yX"));
    record(p)->classnamespace = gensym("dsp.yez");
    EXPECT_EQ(object_attr_getsym(p, gensym("filetype")), gensym("yDSP"));
    record(p)->classnamespace = gensym("box");
    EXPECT_EQ(jpatcher_get_currentfileversion(), 1);
    // The counter is not tied to a patcher and earlier calls may have moved it, so its start is
    // left open and just the step of one is checked.
    const qlong first = jpatcher_inc_qorsendcontext();
    EXPECT_EQ(jpatcher_inc_qorsendcontext(), first + 1);
    // Null, not an error, while the patcher has no "###box###" entry; the same pointer comes back
    // once one is stored.
    EXPECT_EQ(jpatcher_get_box_loadsafe(p), nullptr);
    object *marker = patcher();
    object_obex_storeflags(p, gensym("###box###"), marker, HASHTAB_REFERENCE);
    EXPECT_EQ(jpatcher_get_box_loadsafe(p), marker);
}

} // namespace
