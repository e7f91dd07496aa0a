// The canvas's selections as the rest of the system sees them: atoms in
// and out, the "selected" property following membership, every change
// announced once, the view's lock and display pruning them, the box-group
// rule, hidden sets, the selection summary and the reaction to a change.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/selection_info.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/box_sizing_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/patcherview_selection.h"
#include "patcherview/view/view_hooks.h"
#include "parameters/mapping/parameter_map.h"

#include "boxes/base/box_record.h"
#include "graphics/color/color_convert.h"

#include "qor/atom.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "core/attributes/attr_answer.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patchline.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qor::test;

// Every "attr_modified" a view announces, by attribute name.
struct Client {
    // The object header comes first so that the allocated block can be passed both as a Client and
    // as a plain object.
    object ob;
    std::vector<std::string> *heard;
};

// The data of an "attr_modified" message is the attribute object, which is asked for its name.
// Names are appended in order of arrival and repeats are kept, so a test can count announcements
// or compare the whole log. Other messages, and messages without data, leave the log alone.
void *client_notify(Client *x, symbol *, symbol *msg, void *, void *data) {
    if (msg == gensym("attr_modified") && data && x->heard)
        if (auto *name = static_cast<symbol *>(object_method(data, gensym("getname"))))
            x->heard->push_back(name->name);
    return nullptr;
}

// The class is built and registered on the first call and kept in a function-local static, so
// later tests reuse it instead of registering the name again.
qorclass *client_class() {
    static qorclass *c = [] {
        // There is no constructor, so nothing fills in the fields; SetUp allocates the object
        // directly and sets the log pointer itself.
        qorclass *k =
            class_new("selection_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        // ATOM_CANT marks the method as taking raw C arguments, which the notify signature needs
        // because it receives pointers and not atoms.
        class_addmethod(k, M(client_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A second box class, so that a selection can hold two classes.
qorclass *otherbox_class() {
    // It shares the TestBox layout and free function with the fixture's own box class, so
    // ready_box can build either kind and the two differ in class alone.
    static qorclass *c = [] {
        qorclass *k = class_new("selection_test_other", nullptr, M(testbox_free), sizeof(TestBox),
                                nullptr, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

// A component that never lets itself be selected.
class Refuser : public SelectableComponent {
public:
    explicit Refuser(PatcherComponent *canvas, object *o) : SelectableComponent(canvas), o_(o) {}
    object *getObject() override { return o_; }
    symbol *getType() override { return gensym("box"); }
    // The refusal has to come from the component itself, because the test adds it straight to the
    // selection set and bypasses the canvas's lookup by box.
    bool canSelect() override { return false; }
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override {
        x = y = w = h = 0;
    }

private:
    object *o_;
};

// Keeps the order of the atoms and leaves the array alone; whoever obtained the array still has to
// free it.
std::vector<object *> objects(long n, atom *atoms) {
    std::vector<object *> out;
    for (long i = 0; i < n; i++)
        out.push_back(static_cast<object *>(atom_getobj(atoms + i)));
    return out;
}

// Returns by value. A call such as atoms_of({a_}).data() is valid as an argument because the
// temporary vector lives until the whole call expression ends, but the pointer must not be kept
// beyond that.
std::vector<atom> atoms_of(std::initializer_list<object *> list) {
    std::vector<atom> out(list.size());
    size_t i = 0;
    for (object *o : list)
        atom_setobj(&out[i++], o);
    return out;
}

// Starts each test with an unlocked view, three boxes side by side and a client that logs the
// view's attribute changes. The tests change the selection through the canvas and then compare
// three things: the canvas's own answer, the components' property and the log.
class CanvasSelection : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // Selecting needs an unlocked view, since locking empties both selections.
        patcherview_set_locked(view_, 0);
        // With a width of 20 the boxes cover 10 to 30, 40 to 60 and 70 to 90, so none overlaps
        // another.
        a_ = ready_box(10), b_ = ready_box(40), c_ = ready_box(70);
        client_ = static_cast<Client *>(object_alloc(client_class()));
        // The log pointer is set before the client is attached, so the first notification already
        // finds it. Attaching last also keeps the unlocking and the making of the boxes out of the
        // log.
        client_->heard = &heard_;
        object_attach_byptr(client_, view_);
    }
    void TearDown() override {
        // The client is detached while the view still exists and before it is freed, so the view
        // keeps no pointer to a dead client while the base class tears down.
        object_detach_byptr(client_, view_);
        object_free(client_);
        CanvasTest::TearDown();
    }
    // Builds a box step by step so that the class can be chosen; without a class it uses the
    // fixture's. The owning patcher is stored in the box before jbox_new, and the rectangle is set
    // once the box is ready. Afterwards the canvas has a component for the box, which the tests
    // look up.
    object *ready_box(double x, qorclass *k = nullptr) {
        auto *t = static_cast<TestBox *>(object_alloc(k ? k : testbox_class()));
        object_obex_store(t, gensym("#P"), p_);
        jbox_new(&t->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        jbox_iosetup(&t->b.b_ob, &t->b.b_ob);
        jbox_ready(&t->b);
        const qrect r{x, 10, 20, 20};
        jbox_set_patching_rect(&t->b.b_ob, &r);
        return &t->b.b_ob;
    }
    object *connect(object *from, object *to) {
        // The casts undo what ready_box returned: they rely on TestBox beginning with its box
        // record, and that record with its object header, so that both pointers have the same
        // address.
        return line(p_, reinterpret_cast<TestBox *>(from), 0, reinterpret_cast<TestBox *>(to), 0);
    }
    // Replaces the whole box selection and does not add to it; an empty list therefore clears it.
    void select_boxes(std::initializer_list<object *> boxes) {
        std::vector<atom> a = atoms_of(boxes);
        canvas()->setSelectedBoxes(long(a.size()), a.data());
    }
    void select_lines(std::initializer_list<object *> lines) {
        std::vector<atom> a = atoms_of(lines);
        canvas()->setSelectedLines(long(a.size()), a.data());
    }
    std::vector<object *> selected_lines() {
        // A count of zero with a null array asks the canvas to allocate. The array then belongs to
        // this helper, which copies the pointers out before freeing it; with nothing selected
        // there may be no array to free.
        long n = 0;
        atom *a = nullptr;
        canvas()->getSelectedLines(&n, &a);
        std::vector<object *> out = objects(n, a);
        if (a)
            sysmem_freeptr(a);
        return out;
    }
    // Reads the highlight flag from the component and not from the selection set, so a test can
    // catch the two drifting apart. The box must have a component, because the result of the
    // lookup is dereferenced.
    bool property(object *box) {
        return bool(
            canvas()->boxComponentFromBox(box)->getProperties()[PatcherComponent::PROP_SELECTED]);
    }
    // Counts since the log was last cleared, so a test that wants the effect of one step clears
    // heard_ just before it.
    long heard(const char *name) {
        return long(std::count(heard_.begin(), heard_.end(), std::string(name)));
    }
    void group(std::initializer_list<object *> boxes) {
        std::vector<atom> a = atoms_of(boxes);
        object_method(view_, gensym("creategroup_withboxes"), qlong(a.size()), a.data());
    }

    object *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
    Client *client_ = nullptr;
    std::vector<std::string> heard_;
};

TEST_F(CanvasSelection, SetSelectedBoxesKeepsTheOrderGivenAndSkipsWhatCannotBeSelected) {
    // Only b_ is put in the presentation, which is why the third case asks for c_, b_ and a_ but
    // keeps b_ alone.
    jbox_setpresentation(reinterpret_cast<jbox *>(b_), 1);
    object *stranger = ready_box(100);
    BoxComponent *gone = canvas()->boxComponentFromBox(stranger);
    // The component pointer is saved first and put back at the end of the test, so the box is torn
    // down with its component in place.
    canvas()->setBoxComponentForBox(stranger, nullptr); // a box with no component here
    const struct {
        bool presentation;
        // In the second case four boxes are asked for and two remain: the stranger has no
        // component, and the second b_ is already selected, so it neither appears twice nor moves.
        std::vector<object *> asked, want;
    } cases[] = {
        {false, {c_, a_, b_}, {c_, a_, b_}},
        {false, {b_, stranger, a_, b_}, {b_, a_}},
        {true, {c_, b_, a_}, {b_}},
        {false, {}, {}},
    };
    for (const auto &k : cases) {
        patcherview_setpresentation(record(), k.presentation);
        // Every case starts from an empty selection, so the resulting order comes from the request
        // and not from boxes kept from the case before.
        canvas()->deselectAll(PatcherComponent::BoxSelection);
        std::vector<atom> a(k.asked.size());
        for (size_t i = 0; i < a.size(); i++)
            atom_setobj(&a[i], k.asked[i]);
        canvas()->setSelectedBoxes(long(a.size()), a.data());
        EXPECT_EQ(canvas()->getSelectedBoxes(), k.want) << k.presentation << " " << k.asked.size();
        for (object *box : {a_, b_, c_})
            EXPECT_EQ(property(box), std::count(k.want.begin(), k.want.end(), box) == 1)
                << "the property follows membership";
    }
    canvas()->setBoxComponentForBox(stranger, gone);
}

TEST_F(CanvasSelection, EveryRealChangeIsAnnouncedOnceAndNoOther) {
    // Announcements are counted per item: going from nothing to two boxes gives two.
    select_boxes({a_, b_});
    EXPECT_EQ(heard("selectedboxes"), 2);
    heard_.clear();
    // a_ and b_ stay selected throughout. Clearing and refilling the set would announce five
    // changes here instead of one.
    select_boxes({a_, b_, c_}); // the current selection plus one
    EXPECT_EQ(heard_, std::vector<std::string>{"selectedboxes"}) << "one selected, none deselected";
    heard_.clear();
    select_boxes({c_, b_, a_});
    EXPECT_TRUE(heard_.empty()) << "the same items in another order change nothing";
    // The old order stands because the request is compared as a set; the new order c_, b_, a_ is
    // not taken over.
    EXPECT_EQ(canvas()->getSelectedBoxes(), (std::vector<object *>{a_, b_, c_}));
    // Going from three boxes to b_ drops a_ and c_, which makes two announcements, while b_ itself
    // causes none.
    select_boxes({b_});
    EXPECT_EQ(heard("selectedboxes"), 2);
}

TEST_F(CanvasSelection, AComponentThatRefusesSelectionNeverStaysSelected) {
    Refuser refuser(canvas(), a_);
    // The refuser lives on the stack, so a set that kept it would be left with a dangling pointer
    // once the test returns.
    canvas()->getBoxSelection()->addToSelection(&refuser);
    EXPECT_FALSE(canvas()->getBoxSelection()->contains(&refuser));
    EXPECT_EQ(canvas()->boxselectcount(), 0);
    EXPECT_FALSE(bool(refuser.getProperties()[PatcherComponent::PROP_SELECTED]));
    EXPECT_TRUE(heard_.empty()) << "a refusal is not a change";
}

TEST_F(CanvasSelection, GetSelectedObjectsFillsTheCallersArrayOrANewOne) {
    select_boxes({a_, b_});
    // Two boxes are selected, so the space needed is before + 2 + after. A count of 0 asks for a
    // new array, as in 1 + 2 + 2 = 5. With room for 2 and a need of 1 + 2 = 3 the call fails and
    // leaves the count at 2; with room for 8 and a need of 3 it succeeds and lowers the count to
    // 3.
    const struct {
        long count, before, after, result, count_after;
    } cases[] = {
        {0, 0, 0, 0, 2}, {0, 1, 2, 0, 5}, {2, 1, 0, -1, 2}, {3, 1, 0, 0, 3}, {8, 0, 1, 0, 3},
    };
    for (const auto &k : cases) {
        atom mine[8];
        long n = k.count;
        atom *a = k.count ? mine : nullptr;
        // The atoms start as integers, so finding type 0 in the padding later proves that the call
        // cleared those places and did not merely skip them.
        for (atom &m : mine)
            atom_setlong(&m, 99);
        EXPECT_EQ(canvas()->getBoxSelection()->getSelectedObjects(&n, &a, k.before, k.after),
                  k.result)
            << k.count << " " << k.before << " " << k.after;
        EXPECT_EQ(n, k.count_after);
        if (k.result == 0) {
            for (long i = 0; i < k.before; i++)
                EXPECT_EQ(atom_gettype(a + i), 0);
            EXPECT_EQ(atom_getobj(a + k.before), a_);
            EXPECT_EQ(atom_getobj(a + k.before + 1), b_);
            for (long i = 0; i < k.after; i++)
                EXPECT_EQ(atom_gettype(a + k.before + 2 + i), 0);
        }
        // Only an array made by the call is freed; the caller's own array is on the stack.
        if (a && a != mine)
            sysmem_freeptr(a);
    }
    long n = 0;
    atom *a = nullptr;
    // Both output pointers are required, and leaving out either one fails before anything is
    // allocated.
    EXPECT_EQ(canvas()->getBoxSelection()->getSelectedObjects(nullptr, &a, 0, 0), -1);
    EXPECT_EQ(canvas()->getBoxSelection()->getSelectedObjects(&n, nullptr, 0, 0), -1);
    n = 4;
    EXPECT_EQ(canvas()->getBoxSelection()->getSelectedObjects(&n, &a, 0, 0), -1)
        << "a count with no array to fill";
    canvas()->deselectAll(PatcherComponent::BoxSelection);
    // An empty selection without padding is a success that allocates nothing, unlike
    // getHiddenBoxes, which answers -1 when it finds nothing.
    n = 0;
    EXPECT_EQ(canvas()->getBoxSelection()->getSelectedObjects(&n, &a, 0, 0), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a, nullptr);
}

TEST_F(CanvasSelection, LockingEmptiesBothSelectionsAndPresentationKeepsItsOwnBoxes) {
    object *l = connect(a_, b_);
    select_boxes({a_, b_});
    select_lines({l});
    ASSERT_EQ(selected_lines(), std::vector<object *>{l});
    patcherview_set_locked(view_, 1);
    EXPECT_EQ(canvas()->boxselectcount(), 0);
    EXPECT_EQ(canvas()->lineselectcount(), 0);
    EXPECT_FALSE(property(a_));

    // The view has to be unlocked again before anything can be selected; unlocking does not bring
    // back what locking dropped.
    patcherview_set_locked(view_, 0);
    jbox_setpresentation(reinterpret_cast<jbox *>(b_), 1);
    select_boxes({a_, b_});
    select_lines({l});
    // Switching the display prunes the current selection at once: a_ is not in the presentation
    // and goes, b_ stays, and the line goes too.
    patcherview_setpresentation(record(), 1);
    EXPECT_EQ(canvas()->getSelectedBoxes(), std::vector<object *>{b_});
    EXPECT_EQ(canvas()->lineselectcount(), 0);
    select_lines({l});
    EXPECT_EQ(canvas()->lineselectcount(), 0) << "no lines are selected in presentation";
    // Adding follows the same rule as setting, so a_ is turned away while the presentation is
    // showing.
    canvas()->addBoxesToSelection(1, atoms_of({a_}).data());
    EXPECT_EQ(canvas()->getSelectedBoxes(), std::vector<object *>{b_});
    // Going back to patching keeps b_ selected, and the added boxes follow it in the order given:
    // b_, then c_, then a_.
    patcherview_setpresentation(record(), 0);
    canvas()->addBoxesToSelection(2, atoms_of({c_, a_}).data());
    EXPECT_EQ(canvas()->getSelectedBoxes(), (std::vector<object *>{b_, c_, a_}));
}

TEST_F(CanvasSelection, MappingHidesTheBoxSelectionAndDeselectAllTakesOneSet) {
    object *l = connect(a_, b_);
    select_boxes({a_});
    select_lines({l});
    // The flag is written straight into the record, without the notification that would empty the
    // selection, so that the query can be tested with a box still selected.
    record()->v_ismappingenabled = 1;
    // Both outputs start with junk values, so the zero and the null afterwards must have been
    // written by the failing call.
    long n = 5;
    atom *a = reinterpret_cast<atom *>(&n);
    EXPECT_EQ(canvas()->getSelectedBoxes(&n, &a, 0, 0), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_TRUE(property(a_)) << "still highlighted";
    record()->v_ismappingenabled = 0;

    canvas()->setGroupIndividualSelection(canvas()->boxComponentFromBox(a_));
    // The value 3 matches neither selection and is not read as a mask for both, so nothing is
    // cleared. The next two calls clear one set each.
    canvas()->deselectAll(PatcherComponent::PatcherComponentSelection(3));
    EXPECT_EQ(canvas()->boxselectcount(), 1);
    EXPECT_EQ(canvas()->lineselectcount(), 1);
    canvas()->deselectAll(PatcherComponent::LineSelection);
    EXPECT_EQ(canvas()->boxselectcount(), 1);
    EXPECT_EQ(canvas()->lineselectcount(), 0);
    canvas()->deselectAll(PatcherComponent::BoxSelection);
    EXPECT_EQ(canvas()->boxselectcount(), 0);
    // Clearing the box selection also forgets the singled-out group member; otherwise a later
    // press on the group would still act as if one member were chosen.
    EXPECT_EQ(canvas()->getGroupIndividualSelection(), nullptr);
}

// Turning mapping on learns for the box being worked on: the first
// selected box, in selection order, that is a parameter.
TEST_F(CanvasSelection, MappingTurnedOnMakesTheFirstSelectedParameterTheLearningFocus) {
    // The hook is a plain function pointer, so its lambda cannot capture anything; the boxes that
    // count as parameters reach it through statics.
    static object *parameters[2];
    parameters[0] = b_;
    parameters[1] = c_;
    auto &hook = qor::view_hooks().parameter_objectisparameter;
    // The hook table is shared by the whole process, so the old entry is kept and restored at the
    // end for the tests that follow.
    const auto saved = hook;
    hook = [](object *, object *box) -> long {
        return box == parameters[0] || box == parameters[1];
    };
    object *l = connect(a_, b_);
    jrgb colour{0, 0, 1};
    // a_ is never a parameter, so in the first case it is skipped and c_ wins over b_ by coming
    // earlier in the selection, although b_ was created first.
    const struct {
        const char *why;
        std::vector<object *> selected;
        object *focus;
    } cases[] = {
        {"the first parameter in selection order", {a_, c_, b_}, c_},
        {"another order", {b_, c_}, b_},
        {"no parameter selected: none", {a_}, nullptr},
        {"nothing selected", {}, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        // Turning mapping off between cases removes the previous focus, so a focus left over from
        // one case cannot satisfy the next.
        canvas()->patcherviewnotify_mappingenabled(false, gensym("midi"), &colour);
        EXPECT_EQ(canvas()->getLearningFocusBox(), nullptr) << "off clears it";
        std::vector<atom> chosen(k.selected.size());
        for (size_t i = 0; i < chosen.size(); i++)
            atom_setobj(&chosen[i], k.selected[i]);
        canvas()->setSelectedBoxes(long(chosen.size()), chosen.data());
        // A line is selected as well, to show that turning mapping on empties both sets once the
        // focus has been taken from the boxes.
        select_lines({l});
        canvas()->patcherviewnotify_mappingenabled(true, gensym("midi"), &colour);
        BoxComponent *focus = canvas()->getLearningFocusBox();
        EXPECT_EQ(focus ? focus->getBox() : nullptr, k.focus);
        EXPECT_EQ(canvas()->boxselectcount(), 0);
        EXPECT_EQ(canvas()->lineselectcount(), 0);
    }
    canvas()->patcherviewnotify_mappingenabled(false, gensym(""), &colour);

    // The same through the patcher's mapping mode, which tells every view:
    // the table then finds the focus box by asking the views.
    select_boxes({a_, c_});
    // This time the test does not notify the canvas itself; the view's flag, the focus and the
    // emptied selection must all follow from the one call on the patcher.
    ASSERT_EQ(parameter_map_mappingenabled(p_, gensym("midi"), 1), 0);
    EXPECT_EQ(record()->v_ismappingenabled, 1);
    EXPECT_EQ(parameter_map_getlearningbox(p_), c_);
    EXPECT_EQ(canvas()->boxselectcount(), 0);
    ASSERT_EQ(parameter_map_mappingenabled(p_, gensym(""), 0), 0);
    EXPECT_EQ(record()->v_ismappingenabled, 0);
    EXPECT_EQ(parameter_map_getlearningbox(p_), nullptr) << "no focus outside mapping mode";
    hook = saved;
}

TEST_F(CanvasSelection, AGroupIsSelectedWholeUntilOneMemberIsSingledOut) {
    group({a_, b_});
    BoxComponent *ca = canvas()->boxComponentFromBox(a_), *cb = canvas()->boxComponentFromBox(b_);
    BoxComponent *cc = canvas()->boxComponentFromBox(c_);
    EXPECT_FALSE(canvas()->handleBoxGroup(cc, nullptr)) << "an ungrouped box";
    // With no member singled out, a press on b_ selects the whole group, and the result lists a_
    // first even though b_ was the box passed in.
    EXPECT_TRUE(canvas()->handleBoxGroup(cb, nullptr));
    EXPECT_EQ(canvas()->getSelectedBoxes(), (std::vector<object *>{a_, b_}));
    EXPECT_EQ(canvas()->getGroupIndividualSelection(), nullptr);
    EXPECT_TRUE(canvas()->getBoxSizingComponents().empty())
        << "grouped boxes show no handles while none is singled out";

    // Once some member of the group is singled out, a press on another member moves the choice
    // there and the selection shrinks from the whole group to that box.
    canvas()->setGroupIndividualSelection(ca);
    EXPECT_TRUE(canvas()->handleBoxGroup(cb, nullptr));
    EXPECT_EQ(canvas()->getSelectedBoxes(), std::vector<object *>{b_});
    EXPECT_EQ(canvas()->getGroupIndividualSelection(), cb);
    EXPECT_EQ(canvas()->getBoxSizingComponents().size(), 4u) << "the singled-out member";

    // Given a list, the members are added to it and what it already holds stays: cc plus the two
    // members makes 3.
    juce::Array<SelectableComponent *> list;
    list.add(cc);
    // c_ lies outside the group of a_ and b_, so singling it out does not count for them: the
    // group is taken whole and the individual choice is dropped.
    canvas()->setGroupIndividualSelection(cc); // another group's box
    EXPECT_TRUE(canvas()->handleBoxGroup(ca, &list));
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(canvas()->getGroupIndividualSelection(), nullptr);
    list.clearQuick();
    // Now the singled-out box is in the same group, so the list receives just the pressed member.
    canvas()->setGroupIndividualSelection(ca);
    EXPECT_TRUE(canvas()->handleBoxGroup(cb, &list));
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list[0], cb);
}

TEST_F(CanvasSelection, HiddenSetsNameExactlyTheHiddenObjects) {
    object *l1 = connect(a_, b_), *l2 = connect(b_, c_);
    // The count starts at 7 to show that the call resets it even when it answers -1 because
    // nothing is hidden.
    long n = 7;
    atom *a = nullptr;
    EXPECT_EQ(canvas()->getHiddenBoxes(&n, &a), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a, nullptr);
    // The boxes are given as c_, a_ but come back as a_, c_, since the query walks the components
    // and does not remember the request.
    EXPECT_EQ(canvas()->setHiddenBoxes(2, atoms_of({c_, a_}).data()), 0);
    EXPECT_EQ(canvas()->setHiddenLines(1, atoms_of({l2}).data()), 0);
    EXPECT_TRUE(jbox_get_hidden(a_) && !jbox_get_hidden(b_) && jbox_get_hidden(c_));
    EXPECT_EQ(canvas()->getHiddenBoxes(&n, &a), 0);
    EXPECT_EQ(objects(n, a), (std::vector<object *>{a_, c_})) << "in component order";
    sysmem_freeptr(a);
    // The pointer is cleared after the free so that the next call sees an empty one and allocates
    // again instead of receiving freed memory.
    a = nullptr;
    EXPECT_EQ(canvas()->getHiddenLines(&n, &a), 0);
    EXPECT_EQ(objects(n, a), std::vector<object *>{l2});
    sysmem_freeptr(a);
    // Each call sets the complete hidden set, so a count of zero shows everything again.
    canvas()->setHiddenBoxes(0, nullptr);
    canvas()->setHiddenLines(0, nullptr);
    EXPECT_FALSE(jbox_get_hidden(a_) || jbox_get_hidden(c_));
    EXPECT_FALSE(jpatchline_get_hidden(l1) || jpatchline_get_hidden(l2));
}

TEST_F(CanvasSelection, TheSummaryCountsWhatIsSelected) {
    object *other = ready_box(120, otherbox_class());
    object *l = connect(a_, b_);
    // a_ is the one hidden object, so the hidden count is 1 in exactly the cases that select it.
    jbox_set_hidden(a_, 1);
    const struct {
        std::vector<object *> boxes;
        bool line;
        // oneclass is 1 when the selected boxes share a class and also when just a line is
        // selected. It is 0 for a_ with the box of the other class, and 0 for nothing at all. In
        // the third case the extra line does not spoil the match between a_ and b_.
        int64_t boxcount, linecount, hidden, oneclass;
    } cases[] = {
        {{}, true, 0, 1, 0, 1},           {{a_}, false, 1, 0, 1, 1}, {{a_, b_}, true, 2, 1, 1, 1},
        {{a_, other}, false, 2, 0, 1, 0}, {{}, false, 0, 0, 0, 0},
    };
    for (const auto &k : cases) {
        std::vector<atom> a(k.boxes.size());
        for (size_t i = 0; i < a.size(); i++)
            atom_setobj(&a[i], k.boxes[i]);
        canvas()->setSelectedBoxes(long(a.size()), a.data());
        if (k.line)
            select_lines({l});
        else
            select_lines({});
        _pvselinfo info;
        // The record is filled with a pattern first, so each checked field must really be written
        // and an untouched field still shows 0x5a in every byte.
        std::memset(&info, 0x5a, sizeof info);
        canvas()->menu_selectioninfo(&info);
        EXPECT_EQ(info.boxcount, k.boxcount);
        EXPECT_EQ(info.linecount, k.linecount);
        EXPECT_EQ(info.hiddenboxes + info.hiddenlines, k.hidden);
        EXPECT_EQ(info.oneclass, k.oneclass) << k.boxes.size() << k.line;
        EXPECT_EQ(info.clickableboxes, k.boxcount);
        EXPECT_EQ(info.editing, 0);
        EXPECT_EQ(info.reserved, 0x5a5a5a5a5a5a5a5a) << "the ninth field is left alone";
    }
    // The box being edited need not be selected: the last case left the selection empty, and c_
    // still turns the flag on.
    canvas()->setCurrentEditBox(canvas()->boxComponentFromBox(c_));
    _pvselinfo info{};
    canvas()->menu_selectioninfo(&info);
    EXPECT_EQ(info.editing, 1);
    // The edit state is taken back so that teardown does not meet a box still being edited.
    canvas()->setCurrentEditBox(nullptr);
}

TEST_F(CanvasSelection, AChangeForgetsTheDuplicationSpanAndEndsAPendingLinesPress) {
    canvas()->setDuplicationSpan(1, 2, 3, 4);
    select_boxes({a_});
    EXPECT_EQ(canvas()->getDuplicationSpan()[2], 0);
    EXPECT_EQ(canvas()->getDuplicationSpan()[0], 0);
    // A selection change outside a drag leaves the pending line alone; the same kind of change
    // with the drag flag set marks it finished.
    EXPECT_FALSE(canvas()->getPendingLineFinished());
    canvas()->setInsideCanvasDrag(true);
    select_boxes({});
    EXPECT_TRUE(canvas()->getPendingLineFinished());
    canvas()->setInsideCanvasDrag(false);
}

TEST_F(CanvasSelection, FreeingASelectedBoxOrLineLeavesTheSelection) {
    object *l = connect(b_, c_);
    select_boxes({a_, b_});
    select_lines({l});
    // Selecting has filled the log, so it is cleared here to leave only what the freeing
    // announces.
    heard_.clear();
    object_free(l);
    EXPECT_EQ(canvas()->lineselectcount(), 0);
    EXPECT_EQ(heard("selectedlines"), 1);
    // a_ dangles from here on, so nothing later in the test may use it.
    object_free(a_);
    EXPECT_EQ(canvas()->getSelectedBoxes(), std::vector<object *>{b_});
    EXPECT_EQ(canvas()->getBoxSizingComponents().size(), 4u) << "only b's handles remain";
}

TEST_F(CanvasSelection, TheOffsetPutsACanvasPointAtTheTopLeft) {
    canvas()->setZoomFactor(2.0);
    patcherview_setenablescrollbars(record(), 1, 1);
    canvas()->updateOffset(100, 50);
    double span[4];
    // An offset of 100, 50 gives an origin of -100, -50. The extent is the canvas size in pixels
    // divided by the zoom: at zoom 2, 800 pixels would span 400 units.
    for (int i = 0; i < 4; i++)
        span[i] = record()->v_minimumviewspan[i];
    EXPECT_DOUBLE_EQ(span[0], -100);
    EXPECT_DOUBLE_EQ(span[1], -50);
    EXPECT_DOUBLE_EQ(span[2], canvas()->getWidth() / 2.0);
    EXPECT_DOUBLE_EQ(span[3], canvas()->getHeight() / 2.0);
    const qrect visible = canvas()->getVisibleCanvasRect();
    // The viewport scrolls by whole pixels, and at zoom 2 one pixel is half a unit, hence the
    // tolerance.
    EXPECT_NEAR(visible.x, -100, 0.5);
    EXPECT_NEAR(visible.y, -50, 0.5);
}

TEST_F(CanvasSelection, ServicesOfTheView) {
    // The background follows the lock.
    const jrgba locked{0.1, 0.2, 0.3, 1}, editing{0.7, 0.6, 0.5, 1};
    object_attr_setcolor(p_, gensym("bgcolor"), &locked);
    object_attr_setcolor(p_, gensym("editing_bgcolor"), &editing);
    jrgba want{};
    // The expected colour is read back from the patcher, so the canvas is held to what the patcher
    // reports and not to the literals above.
    jpatcher_get_editing_bgcolor(p_, &want);
    EXPECT_EQ(canvas()->getCurrentBackgroundColour(), juce_color_from_jrgba(&want));
    patcherview_set_locked(view_, 1);
    jpatcher_get_bgcolor(p_, &want);
    EXPECT_EQ(canvas()->getCurrentBackgroundColour(), juce_color_from_jrgba(&want));
    // Also rules out a canvas that keeps showing the editing colour after the lock.
    EXPECT_NE(canvas()->getCurrentBackgroundColour(),
              juce::Colour::fromFloatRGBA(0.7f, 0.6f, 0.5f, 1.0f));
    patcherview_set_locked(view_, 0);

    // Reveal scrolls only with both scroll bars enabled.
    object *far_box = ready_box(1500);
    const qrect down{1500, 1200, 20, 20};
    jbox_set_patching_rect(far_box, &down);
    // The canvas has to grow around the distant box first; without that room the viewport could
    // not scroll even when it is allowed to.
    canvas()->doUpdateBounds();
    qrect far{1500, 1200, 20, 20};
    for (auto [h, v, scrolls] : {std::tuple{0, 1, false}, {1, 0, false}, {1, 1, true}}) {
        canvas()->scrollViewportTo(nullptr, false);
        // Each round starts at the origin, so a change in x can only come from the reveal of that
        // round.
        viewport()->setViewPosition(0, 0);
        patcherview_setenablescrollbars(record(), h, v);
        const qpt before = view_position();
        EXPECT_EQ(canvas()->reveal(&far, true, false), 0);
        EXPECT_EQ(view_position().x != before.x, scrolls) << h << v;
        // The tinge is made whether or not the view scrolls, one in each of the three rounds,
        // which gives the count of 3 checked below.
        EXPECT_NE(canvas()->tinge(&far, false, true, false, true), nullptr);
    }
    int ignored = 0;
    // An unknown pointer and a null one are both ignored; the count that follows shows that
    // neither call removed a tinge.
    canvas()->fadeTingeAndDelete(&ignored, -1); // not a tinge of this canvas
    canvas()->fadeTingeAndDelete(nullptr, 0);
    EXPECT_EQ(canvas()->getTinges().size(), 3u);
    EXPECT_EQ(canvas()->getDragReceiver(), p_);
    EXPECT_EQ(canvas()->getDragReference(), view_);
}

TEST_F(CanvasSelection, ABoxIsMappedWhenItsParameterNameHasAMappingOfTheKind) {
    static object *s_box;
    // Two hooks are replaced here, so the whole table is copied and put back in one assignment.
    qor::ViewHooks saved = qor::view_hooks();
    s_box = b_;
    // Only b_ has a parameter name. a_ gets a null name and so can never count as mapped, whatever
    // kind is asked for.
    qor::view_hooks().parameter_getparamname = [](object *, object *box) {
        return box == s_box ? gensym("volume") : nullptr;
    };
    // The mapping exists for one pair of kind and name, so asking about b_ with "key" fails on the
    // kind although its name matches.
    qor::view_hooks().parameter_ismapped = [](object *, symbol *kind, symbol *name) -> qlong {
        return kind == gensym("midi") && name == gensym("volume");
    };
    EXPECT_TRUE(canvas()->isBoxMapped(canvas()->boxComponentFromBox(b_), gensym("midi")));
    EXPECT_FALSE(canvas()->isBoxMapped(canvas()->boxComponentFromBox(b_), gensym("key")));
    EXPECT_FALSE(canvas()->isBoxMapped(canvas()->boxComponentFromBox(a_), gensym("midi")));
    EXPECT_FALSE(canvas()->isBoxMapped(nullptr, gensym("midi")));
    qor::view_hooks() = saved;
}

} // namespace
