// Commands reaching a view: the owner first with "activeview" set, the
// view's own table after, nothing inside a transaction, the root view for
// flagged commands; the enablers over a table of states, one summary
// fill per event, toolbar visibility and the canvas's scaling toggle.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcher/controller/controller_record.h"
#include "patcherview/canvas/selection_info.h"
#include "patcherview/view/patcherview_commands.h"
#include "patcherview/view/view_hooks.h"
#include "support/hook_scope.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <set>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Stands in for whatever owns a view, and records what the view does to it around a command. The
// object header has to come first, since instances are allocated and messaged as objects. The
// window test reuses the same layout and exposes the activeview field under the name "assoc".
struct Owner {
    object ob;
    object *activeview;
    object *seen;   // "activeview" while "clr" ran
    qlong answer;   // what "clr" answers
    qlong calls;
};

// Copies activeview at the moment of the call, because the view sets it back afterwards and the
// test could no longer see it. The answer goes out through rv, as the method is registered with
// ATOM_GIMMEBACK; nonzero means the owner handled the command.
void *owner_clr(Owner *x, symbol *, qlong, atom *, atom *rv) {
    x->seen = x->activeview;
    x->calls++;
    atom_setlong(rv, x->answer);
    return nullptr;
}

// The static initialiser builds and registers the class on the first call, and later calls return
// the same one.
qorclass *owner_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("commands_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(owner_clr), "clr", ATOM_GIMMEBACK, 0);
        // The view reaches the field by attribute name, so the offset ties "activeview" to the
        // member that owner_clr reads.
        class_addattr(k, attr_offset_new(gensym("activeview"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(Owner, activeview)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Adds to the canvas fixture an unlocked view with two boxes that do not overlap, covering x 10 to
// 40 and 60 to 90. Tests refer to them as boxes_[0] and boxes_[1], and count the patcher's boxes
// to see whether a command really ran.
class ViewCommands : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        patcherview_set_locked(view_, 0);
        for (double x : {10.0, 60.0}) {
            object *b = box_at(x, 20, 30, 20);
            jbox_ready(reinterpret_cast<jbox *>(b));
            boxes_.push_back(b);
        }
    }
    // Replaces the view's whole selection through its attribute. An empty list sends a count of
    // zero, which leaves nothing selected.
    void select(std::vector<object *> list) {
        std::vector<atom> atoms(list.size());
        for (size_t i = 0; i < list.size(); i++)
            atom_setobj(&atoms[i], list[i]);
        object_attr_setvalueof(view_, gensym("selectedboxes"), qlong(atoms.size()), atoms.data());
    }
    // The message hands its number back in the pointer-sized return value, so it is cast rather
    // than dereferenced.
    qlong enabled(const char *name) {
        return reinterpret_cast<qlong>(object_method(view_, gensym("updatecommand"), gensym(name)));
    }
    // Walks the patcher's own list, so a box deleted through any view is missing from the count.
    size_t boxcount() const {
        size_t n = 0;
        for (object *b = jpatcher_get_firstobject(p_); b; b = jbox_get_nextobject(b))
            n++;
        return n;
    }
    std::vector<object *> boxes_;
};

TEST_F(ViewCommands, TheOwnerAnswersFirstWithActiveviewSetAndTheViewRunsWhatItLeaves) {
    auto *owner = static_cast<Owner *>(object_alloc(owner_class()));
    object *v = qor::patcherview_make(p_, nullptr, 1);
    ASSERT_NE(v, nullptr);
    // The owner is set directly on the view's record. The view keeps a bare pointer to it, which
    // is why the view is freed before the owner at the end.
    reinterpret_cast<patcherview *>(v)->v_owner = &owner->ob;
    // Empties the fixture view's selection, so that what "clr" deletes can only come from the
    // selection made in the second view.
    select({});
    {
        // Selected in the owned view, then "clr" with an owner that answers.
        std::vector<atom> a(1);
        atom_setobj(&a[0], boxes_[0]);
        object_attr_setvalueof(v, gensym("selectedboxes"), 1, a.data());
    }
    owner->answer = 1;
    patcherview_command(v, gensym("clr"), 0, nullptr);
    EXPECT_EQ(owner->calls, 1);
    EXPECT_EQ(owner->seen, v);
    EXPECT_EQ(owner->activeview, nullptr) << "set back after the call";
    EXPECT_EQ(boxcount(), 2u) << "the owner handled it: nothing deleted";

    // Answering 0 leaves the command to the view: the selection goes.
    owner->answer = 0;
    // The box selected earlier is still selected, as the first command never reached the view. One
    // of the two boxes goes.
    patcherview_command(v, gensym("clr"), 0, nullptr);
    EXPECT_EQ(owner->calls, 2);
    EXPECT_EQ(boxcount(), 1u);
    object_free(v);
    object_free(owner);
}

TEST_F(ViewCommands, ACommandInsideATransactionIsDroppedAndOthersScheduleOneRefresh) {
    select({boxes_[0]});
    object *c = jpatcher_get_controller(p_);
    ASSERT_NE(c, nullptr);
    // While this transaction is open, the command must return nonzero and change nothing.
    ASSERT_EQ(jpatchercontroller_begintransaction(c, "Hold"), 0);
    EXPECT_NE(patcherview_command(view_, gensym("clr"), 0, nullptr), 0);
    EXPECT_EQ(boxcount(), 2u) << "dropped";
    jpatchercontroller_endtransaction(c);
    // The same command with the same selection now deletes the box, so it was the open transaction
    // that stopped it, not a missing selection.
    patcherview_command(view_, gensym("clr"), 0, nullptr);
    EXPECT_EQ(boxcount(), 1u);
}

// The route runs from the view's record to its window, and from the window's "assoc" to the root
// view. Only flagged command names take it; "copy" stays with the view that was asked.
TEST_F(ViewCommands, FlaggedCommandsGoToTheWindowsRootView) {
    object *root = qor::patcherview_make(p_, nullptr, 1);
    // A window object whose "assoc" names the root view.
    static qorclass *wk = [] {
        qorclass *k = class_new("commands_test_window", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("assoc"), gensym("object"), 0, nullptr, nullptr,
                                         offsetof(Owner, activeview)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *window = static_cast<Owner *>(object_alloc(wk));
    // In this class the activeview field is what "assoc" reads, so this line names the root view.
    window->activeview = root;
    record()->v_window = &window->ob;
    EXPECT_EQ(patcherview_targetforcommand(view_, gensym("showmappings")), root);
    EXPECT_EQ(patcherview_targetforcommand(view_, gensym("showsidebarsearch")), root);
    EXPECT_EQ(patcherview_targetforcommand(view_, gensym("copy")), view_);
    // The record's pointer is cleared before the window is freed, so the fixture's view does not
    // keep the address of a dead object.
    record()->v_window = nullptr;
    object_free(window);
    object_free(root);
}

// Each row gives a lock state, indices into boxes_ to select, and the answer wanted for each
// command. An empty index list stands for no selection.
TEST_F(ViewCommands, EnablersFollowTheSelectionAndTheLock) {
    struct Case {
        const char *state;
        bool locked;
        std::vector<int> selected;
        std::vector<std::pair<const char *, qlong>> answers;
    } cases[] = {
        {"unlocked, one box", false, {0},
         {{"copy", 1}, {"cut", 1}, {"copycompressed", 1}, {"dup", 1}, {"clr", 1},
          {"transform_object", 1}}},
        {"unlocked, nothing", false, {},
         {{"copy", 0}, {"cut", 0}, {"dup", 0}, {"clr", 0}, {"transform_object", 0}}},
        {"locked, boxes selected, nothing focused", true, {0, 1},
         {{"copy", 0}, {"cut", 0}, {"dup", 0}, {"clr", 0}}},
    };
    for (const Case &k : cases) {
        // The previous row may have left the view locked, so it is unlocked before selecting. The
        // order is unlock, select, lock, because locking drops the selection.
        patcherview_set_locked(view_, 0);
        std::vector<object *> list;
        for (int i : k.selected)
            list.push_back(boxes_[size_t(i)]);
        select(list);
        patcherview_set_locked(view_, k.locked ? 1 : 0);
        if (k.locked) // the lock keeps no selection: put the record back as the enablers see it
            select(list);
        for (auto &[name, want] : k.answers)
            EXPECT_EQ(enabled(name), want) << k.state << ": " << name;
    }
}

TEST_F(ViewCommands, TwentyQuestionsInOneEventFillTheSummaryOnce) {
    select({boxes_[0], boxes_[1]});
    // Read after selecting, so fills caused by the selection itself do not enter the difference.
    const qlong before = patcherview_selectioninfo_fills(view_);
    // Begin and end mark one event; the summary filled within it is reused until it ends.
    eventcontext_begin(1, 0, nullptr, nullptr);
    // The comma makes both calls the loop body, so each round asks one enabler and then requests
    // the summary directly. That is 20 rounds with two requests each, and still a single fill.
    for (int i = 0; i < 20; i++)
        enabled(i % 2 ? "transform_object" : "reference_enable"),
            patcherview_updateselectioninfo(view_);
    eventcontext_end();
    EXPECT_EQ(patcherview_selectioninfo_fills(view_) - before, 1);
    const auto &info = *reinterpret_cast<const _pvselinfo *>(record()->v_selinfo);
    EXPECT_EQ(info.boxcount, 2);
    // The selection has not changed since the first event, yet the summary is filled again: it is
    // the event that limits its life, not a change.
    eventcontext_begin(1, 0, nullptr, nullptr);
    patcherview_updateselectioninfo(view_);
    eventcontext_end();
    EXPECT_EQ(patcherview_selectioninfo_fills(view_) - before, 2) << "a new event refills";
}

// Pairs of group name and command name. It is a global because the lambdas that answer the hook
// capture nothing; each test assigns its own set before asking.
std::set<std::pair<std::string, std::string>> g_groups;

// Two rules are told apart by the last argument. With 1, the "default_excluded" group and the
// patcher's own lists take part; with 0, of the groups set here only the hidden one still counts.
TEST_F(ViewCommands, ToolbarVisibilityReadsTheGroupsAndThePatchersLists) {
    qor::test::HooksEmptied<qor::ViewHooks> scope(qor::view_hooks());
    qor::view_hooks().command_group_contains = [](symbol *group, symbol *command) -> long {
        return g_groups.count({group->name, command->name}) ? 1 : 0;
    };
    g_groups = {{"patchereditor_hidden", "secret"}, {"default_excluded", "rare"}};
    auto visible = [&](const char *command, qlong applylists) {
        return reinterpret_cast<qlong>(object_method(view_, gensym("toolbarcommandvisible"),
                                                     gensym(command),
                                                     reinterpret_cast<void *>(applylists)));
    };
    EXPECT_EQ(visible("lock", 1), 1);
    EXPECT_EQ(visible("secret", 1), 0);
    EXPECT_EQ(visible("rare", 1), 0);
    EXPECT_EQ(visible("rare", 0), 1) << "applylists 0 ignores default_excluded";

    // Puts a list of one command into the patcher under the given key, the place where the
    // visibility check looks for it.
    auto store = [&](const char *key, const char *command) {
        atom a;
        atom_setsym(&a, gensym(command));
        object_obex_store(p_, gensym(key), reinterpret_cast<object *>(atomarray_new(1, &a)));
    };
    store("##toolbarinclude##", "secret");
    store("##toolbarexclude##", "lock");
    // The include list wins over the hidden group: "secret" answered 0 a moment ago and is still
    // in "patchereditor_hidden".
    EXPECT_EQ(visible("secret", 1), 1) << "included by the patcher";
    EXPECT_EQ(visible("lock", 1), 0) << "excluded by the patcher";
    EXPECT_EQ(visible("secret", 0), 0) << "applylists 0 ignores the include list";
    EXPECT_EQ(visible("lock", 0), 1) << "and the exclude list";
}

// A project's patcher shows what the project editor's group names, also
// when the editor's hidden group holds it; the project is an object.
TEST_F(ViewCommands, AProjectsPatcherShowsTheProjectEditorsCommands) {
    qor::test::HooksEmptied<qor::ViewHooks> scope(qor::view_hooks());
    qor::view_hooks().command_group_contains = [](symbol *group, symbol *command) -> long {
        return g_groups.count({group->name, command->name}) ? 1 : 0;
    };
    g_groups = {{"patchereditor_hidden", "projectonly"}, {"projecteditor", "projectonly"}};
    auto visible = [&] {
        // Asked with applylists 0, so the patcher's lists have no part in the answer; only the
        // "project" attribute changes between the calls.
        return reinterpret_cast<qlong>(object_method(view_, gensym("toolbarcommandvisible"),
                                                     gensym("projectonly"),
                                                     reinterpret_cast<void *>(qlong(0))));
    };
    EXPECT_EQ(visible(), 0) << "no project";
    // An empty dictionary will do as the project, since being set is what counts here and not its
    // content.
    dictionary *project = dictionary_new();
    object_attr_setobj(p_, gensym("project"), project);
    EXPECT_EQ(visible(), 1);
    // Unset before the dictionary is freed, so the patcher is not left pointing at it.
    object_attr_setobj(p_, gensym("project"), nullptr);
    EXPECT_EQ(visible(), 0);
    object_free(project);
}

TEST_F(ViewCommands, TheScalingCommandTogglesItsOverlayAndTheColourNeedsASelection) {
    PatcherComponent *c = canvas();
    // Item 0 switches plain scaling on and item 1 spacing. The two exclude each other, so choosing
    // 1 while 0 is active swaps the overlay instead of adding a second one.
    c->handle_scale_menu(0);
    EXPECT_TRUE(c->isScaleActive());
    c->handle_scale_menu(1);
    EXPECT_TRUE(c->isScaleSpaceActive());
    EXPECT_FALSE(c->isScaleActive());
    c->handle_scale_menu(1);
    EXPECT_FALSE(c->isScaleSpaceActive()) << "the same mode twice removes it";

    select({});
    // Filled beforehand with known values, so that a write on the failing path would show.
    _jrgba colour{0.25, 0.5, 0.75, 1};
    EXPECT_FALSE(c->getColorOfSelection(&colour));
    EXPECT_EQ(colour.red, 0.25) << "untouched";
}

} // namespace
