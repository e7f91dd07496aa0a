// The inspector box over real boxes: which rows it makes, what its cells
// answer, the order of its rows, the components by editor type, value
// edits as one undoable transaction, instance attributes and inspectees
// that arrive as numbers.
#include "tests/dataview/inspector/inspector_fixture.h"

#include "dataview/inspector/jinspector.h"
#include "dataview/table/jdataview_internal.h"
#include "styles/colors/jcolor.h"
#include "support/atom_builders.h"
#include "support/post_capture.h"

#include "qor/attrprops.h"
#include "qor/colors.h"
#include "qor/eventcontext.h"
#include "qor/hashtab.h"
#include "qor/jgraphics.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace qor::test {
namespace {

// Registers two box classes that differ in one attribute, puts inspector boxes over instances of
// them and checks rows, cells, edits and tools through the data view and the inspector's own
// functions. The probe's fields are the storage behind the class attributes, bound by offset, so a
// test stages a value by writing the field and reads the field again after an edit. SetUp makes
// both classes before a test body runs, and probe_new then picks one by the class name in the
// creation dictionary. Tests of undo count the patcher's steps before and after an edit.
struct Probe {
    // Has to stay the first member: pr() casts an object pointer straight to a Probe, and
    // probe_new hands out the same address as the box.
    jbox b;
    qlong level, plain, secret, mode, later, last, readonly, fsize;
    double gain;
    symbol *word, *path, *font;
    qlong only;
    symbol *droprole; // what its box answers as its role in a locked view
};

// Declared ahead of its body because probe_class passes it to class_new, while the body itself
// calls probe_class.
void *probe_new(symbol *, qlong argc, atom *argv);
void probe_free(Probe *x) { jbox_free(&x->b); }

// The value is given as text and parsed into the named type, so "0 1 2" with type long becomes
// three numbers, the three menu entries that the menu test counts.
void prop(qorclass *k, const char *attr, const char *name, const char *type, const char *text) {
    class_attr_addattr_parse(k, gensym(attr), gensym(name), gensym(type), 0, text);
}

// "insp_probe" has every attribute, "insp_other" all but "only".
qorclass *probe_class(bool other) {
    // Builds and registers one class. Both classes share the constructor, the attribute table and
    // the properties; with_only decides whether "only" goes in, and no property below is put on
    // that attribute, so the property calls fit either class.
    auto make = [](const char *name, bool with_only) {
        qorclass *k = class_new(name, M(probe_new), M(probe_free), sizeof(Probe), nullptr,
                                ATOM_GIMME, 0);
        jbox_initclass(k, 0);
        // With this flag the class is created from a dictionary, which is why probe_new expects a
        // single atom holding one.
        k->c_flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        // The type has to match the field at the offset: a long attribute reads and writes a qlong
        // there, float64 a double, symbol a symbol pointer. A mismatch would corrupt neighbouring
        // fields without a compile error.
        struct A {
            const char *name, *type;
            size_t at;
            qlong flags;
        } attrs[] = {
            {"level", "long", offsetof(Probe, level), 0},
            {"plain", "long", offsetof(Probe, plain), 0},
            {"_secret", "long", offsetof(Probe, secret), 0},
            {"mode", "long", offsetof(Probe, mode), 0},
            {"later", "long", offsetof(Probe, later), 0},
            {"last", "long", offsetof(Probe, last), 0},
            {"readonly", "long", offsetof(Probe, readonly), ATTR_FLAG_USER_NOSET},
            {"fsize", "long", offsetof(Probe, fsize), 0},
            {"gain", "float64", offsetof(Probe, gain), 0},
            {"word", "symbol", offsetof(Probe, word), 0},
            {"path", "symbol", offsetof(Probe, path), 0},
            {"font", "symbol", offsetof(Probe, font), 0},
            {"only", "long", offsetof(Probe, only), 0},
            {"droprole_locked", "symbol", offsetof(Probe, droprole), ATTR_FLAG_USER_NOGET},
        };
        for (const A &a : attrs)
            if (with_only || std::string(a.name) != "only")
                class_addattr(k, attr_offset_new(gensym(a.name), gensym(a.type), a.flags,
                                                 nullptr, nullptr, qlong(a.at)));
        prop(k, "level", "label", "symbol", "Level");
        prop(k, "level", "order", "long", "2");
        prop(k, "gain", "label", "symbol", "Zed Gain");
        prop(k, "gain", "order", "long", "1");
        // Negative orders place a row after those without an order, with -1 ahead of -2.
        // RowsOrderByOrderThenLabel depends on these numbers and on the labels.
        prop(k, "later", "order", "long", "-1");
        prop(k, "last", "order", "long", "-2");
        prop(k, "last", "label", "symbol", "Aardvark");
        prop(k, "mode", "style", "symbol", "enum");
        // The menu test stores 7 in the field on purpose, so 7 has to stay out of this list.
        prop(k, "mode", "enumvals", "long", "0 1 2");
        prop(k, "word", "style", "symbol", "text_onesymbol");
        prop(k, "path", "style", "symbol", "fileclear");
        prop(k, "font", "style", "symbol", "font");
        prop(k, "font", "nofontpanel", "long", "1");
        prop(k, "fsize", "style", "symbol", "fontsize");
        class_register(gensym("box"), k);
        return k;
    };
    // Function-local statics run once, and both are reached on the first call whichever class is
    // asked for. Later calls just return the stored pointers, so SetUp can call this for every
    // test without registering a class twice.
    static qorclass *probe = make("insp_probe", true);
    static qorclass *others = make("insp_other", false);
    return other ? others : probe;
}

void *probe_new(symbol *, qlong argc, atom *argv) {
    // Anything but a single atom leaves d null, and the check below then refuses to make a box.
    // The same happens when the dictionary names no class.
    auto *d = argc == 1 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    symbol *cls = nullptr;
    if (!d || dictionary_getsym(d, gensym("qorclass"), &cls) != QERR_NONE)
        return nullptr;
    // The object must be allocated from the class that was asked for, since the constructor is
    // shared: "insp_other" gives the class without "only", any other name gives "insp_probe".
    auto *x = static_cast<Probe *>(object_alloc(probe_class(cls == gensym("insp_other"))));
    jbox_new(&x->b, 0, argc, argv);
    // Tests rely on these starting values: undo, revert and the frozen value are all expected to
    // bring level back to 1. The symbol fields get the empty symbol so that reading them as
    // attributes does not meet a null pointer.
    x->level = 1;
    x->gain = 0.5;
    x->word = x->path = x->font = x->droprole = gensym("");
    // Called after the fields are filled, so the box becomes ready with its starting values in
    // place.
    jbox_ready(&x->b);
    return x;
}

class Inspector : public InspectorTest {
protected:
    // The base is set up first. Making the classes here lets box() find them by name in any test
    // of this fixture.
    void SetUp() override {
        InspectorTest::SetUp();
        probe_class(false);
        probe_class(true);
    }
    static object *probe(object *p, const char *cls = "insp_probe") { return box(p, cls); }
    // The rows of the all view, every section.
    static std::vector<std::string> rows(jinspector *x) {
        // Changes the inspector's current view as a side effect; the view is not put back
        // afterwards.
        object_method_long(x, gensym("selectview"), 3, nullptr);
        std::vector<std::string> out;
        for (qlong s = 0; s < jdataview_numsections(x->dv); s++) {
            qlong n = 0;
            // The array comes back allocated and is freed below, while the row editors it points
            // to stay the inspector's. It may be null, hence the guard in the loop. Names from all
            // sections end up in one list, in section order.
            t_rowref *all =
                jdataview_section_getallrows(x->dv, jdataview_getnthsection(x->dv, s), &n);
            for (qlong i = 0; all && i < n; i++)
                out.push_back(static_cast<attreditor *>(all[i])->name->name);
            sysmem_freeptr(all);
        }
        return out;
    }
    // Looks the editor up by attribute name, not by label, and returns the text of one cell. The
    // buffer starts out empty, so a cell that writes nothing gives "", and text is limited to what
    // 256 bytes can hold.
    static std::string cell(jinspector *x, const char *col, const char *name) {
        char buf[256] = "";
        jdataview_getcelltext(x->dv, gensym(col), jinspector_editor(x, gensym(name)), buf,
                              sizeof buf);
        return buf;
    }
    static Probe *pr(object *o) { return reinterpret_cast<Probe *>(o); }
};

bool has(const std::vector<std::string> &v, const char *s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The rows are the intersection of the inspectees' attributes: "only" shows for one insp_probe and
// disappears once an insp_other joins it, while "level" is in both and stays.
TEST_F(Inspector, RowsAreTheAttributesAllInspecteesShare) {
    object *p = patcher();
    object *a = probe(p), *other = probe(p, "insp_other");
    jinspector *one = inspector({a});
    ASSERT_NE(one, nullptr);
    std::vector<std::string> r1 = rows(one);
    EXPECT_TRUE(has(r1, "only"));
    EXPECT_TRUE(has(r1, "level"));
    jinspector *two = inspector({a, other});
    ASSERT_NE(two, nullptr);
    std::vector<std::string> r2 = rows(two);
    EXPECT_FALSE(has(r2, "only")) << "the second box has no such attribute";
    EXPECT_TRUE(has(r2, "level"));
    // The boxes hold themselves: no inner-object list is kept.
    EXPECT_EQ(two->inner, nullptr);
    // Checks the same thing row by row: no editor may claim that its attribute comes from an inner
    // object.
    for (const std::string &name : r2)
        EXPECT_FALSE(jinspector_editor(two, gensym(name.c_str()))->frominner) << name;

    // Without inspectees no inspector is made (the patcher keeps the
    // dictionary in a placeholder).
    object *none = box_from(home_, dictionary_fromtext("@qorclass inspector"));
    // Either outcome passes: no box at all, or a box of some other class standing in for the
    // inspector.
    EXPECT_TRUE(!none || object_classname(none) != gensym("inspector"));
}

TEST_F(Inspector, CellsAnswerFromTheFirstObject) {
    object *p = patcher();
    // The third box is never touched. Its level stays 1, so the three boxes hold 5, 6 and 1, and
    // the value cell must answer 5, from the first.
    object *a = probe(p), *b = probe(p), *c = probe(p);
    pr(a)->level = 5;
    pr(b)->level = 6;
    jinspector *x = inspector({a, b, c});
    ASSERT_NE(x, nullptr);
    // The leading underscore hides the name in the attrname column, while the name column, which
    // has no label to show here, still gives it.
    EXPECT_EQ(cell(x, "attrname", "_secret"), "(hidden)");
    EXPECT_EQ(cell(x, "name", "_secret"), "_secret");
    EXPECT_EQ(cell(x, "attrname", "level"), "level");
    EXPECT_EQ(cell(x, "name", "level"), "Level");
    EXPECT_EQ(cell(x, "value", "level"), "5");

    // Freezes 6 on the second box. The braces tell that something is frozen, but they stay empty
    // because the first object has no frozen value to show.
    ASSERT_EQ(object_attr_freeze(b, gensym("level"), 1), QERR_NONE);
    EXPECT_EQ(cell(x, "name", "level"), "Level {}") << "frozen on another object only";
    ASSERT_EQ(object_attr_freeze(a, gensym("level"), 1), QERR_NONE);
    // Moves the live value away from the frozen one: the cell has to show the 5 that was frozen
    // and not the current 9.
    pr(a)->level = 9;
    EXPECT_EQ(cell(x, "name", "level"), "Level {5}");
    jrgba color = {0, 0, 0, 0}, ice = {0, 0, 0, 0};
    jdataview_getcelltextcolor(x->dv, gensym("name"), jinspector_editor(x, gensym("level")),
                               &color);
    // The expected colour is looked up by name and not written out, so the test holds whatever
    // values that colour has.
    jcolor_getcolor(gensym("iceice"), &ice, nullptr);
    EXPECT_EQ(std::vector<double>({color.red, color.green, color.blue}),
              std::vector<double>({ice.red, ice.green, ice.blue}));

    // A small buffer gets what fits and the end.
    char small[3] = "xx";
    pr(a)->plain = 12345;
    jdataview_getcelltext(x->dv, gensym("value"), jinspector_editor(x, gensym("plain")), small,
                          sizeof small);
    EXPECT_STREQ(small, "12");
}

TEST_F(Inspector, MenuIndexIsMinusOneForAValueNotAmongTheChoices) {
    object *p = patcher();
    object *a = probe(p);
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    const struct {
        qlong value, index;
    } cases[] = {{0, 0}, {2, 2}, {7, -1}};
    for (const auto &k : cases) {
        pr(a)->mode = k.value;
        atom menu[8];
        // n goes in as the room in menu and comes back as the number of entries, 3 for "0 1 2".
        // current starts at 99, which no case expects, so an index that is never written fails the
        // test.
        qlong n = 8, current = 99;
        char *enabled = nullptr;
        jdataview_getcellmenu(x->dv, gensym("value"), jinspector_editor(x, gensym("mode")), &n,
                              menu, &enabled, &current);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(current, k.index) << k.value;
        // The enabled array is allocated by the call and belongs to the caller, so it is freed on
        // each pass.
        sysmem_freeptr(enabled);
    }
}

TEST_F(Inspector, RowsOrderByOrderThenLabel) {
    object *p = patcher();
    object *a = probe(p);
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    std::vector<attreditor *> all;
    // The names start in a mixed order, so a sort that does nothing would fail.
    for (const char *name : {"plain", "last", "later", "level", "gain", "word"})
        all.push_back(jinspector_editor(x, gensym(name)));
    // std::stable_sort needs a strict order. Should jinspector_name_sort answer true both ways for
    // rows that rank equal, the second half turns that into false both ways, which means equal,
    // and the rows keep their places.
    std::stable_sort(all.begin(), all.end(), [](attreditor *l, attreditor *r) {
        return jinspector_name_sort(l, r) && !jinspector_name_sort(r, l);
    });
    std::vector<std::string> got;
    for (attreditor *e : all)
        got.push_back(e->name->name);
    // "Zed Gain" (1) before "Level" (2); unordered by label; -1 before -2
    // even though "Aardvark" would come first by label.
    EXPECT_EQ(got, (std::vector<std::string>{"gain", "level", "plain", "word", "later", "last"}));
}

TEST_F(Inspector, ComponentsByEditorType) {
    object *p = patcher();
    object *a = probe(p);
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    // Each row pairs an attribute with the component kind and the exact flag bits its cell must
    // answer. The properties set in probe_class lead to these: "mode" is an enum, "font" a font,
    // "readonly" cannot be set by the user and gets kind 0.
    const struct {
        const char *name;
        qlong kind, flags;
    } cases[] = {
        {"mode", 5, 0x8},     {"font", 5, 0xa | 0x10}, {"fsize", 2, 0x800},
        {"word", 2, 0x1},     {"path", 2, 0x10009},    {"level", 2, 0x200},
        {"gain", 2, 0x100},   {"readonly", 0, 0},
    };
    for (const auto &k : cases) {
        // Kind starts at -1 because 0 is a real answer, the one for "readonly"; a call that wrote
        // nothing would otherwise pass there.
        qlong kind = -1, flags = 0;
        symbol *data = nullptr;
        jinspector_value_rowcomponent(x, gensym("value"), jinspector_editor(x, gensym(k.name)),
                                      &kind, &flags, &data);
        EXPECT_EQ(kind, k.kind) << k.name;
        EXPECT_EQ(flags, k.flags) << k.name;
        EXPECT_EQ(data, gensym(k.name));
    }
    EXPECT_EQ(jinspector_editor(x, gensym("path"))->fileeditortype, gensym("fileclear"));
    // Disabling the attribute must add 0x1000 and keep the 0x200 that "level" had in the table,
    // which makes 0x1200.
    object_attr_setdisabled(a, gensym("level"), 1);
    qlong kind = 0, flags = 0;
    jinspector_value_rowcomponent(x, gensym("value"), jinspector_editor(x, gensym("level")),
                                  &kind, &flags, nullptr);
    EXPECT_EQ(flags, 0x200 | 0x1000);
}

TEST_F(Inspector, AValueEditIsOneUndoableStepOverEveryBox) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = probe(p), *b = probe(p);
    jinspector *x = inspector({a, b});
    ASSERT_NE(x, nullptr);
    attreditor *row = jinspector_editor(x, gensym("level"));
    // Counted after the boxes exist, so steps recorded while setting up do not matter.
    const size_t before = steps(p);
    atom v = lng(8);
    // The order matters: begin opens the transaction, the set reaches both boxes inside it, and
    // end closes it. That is how two changed boxes add one step and not two.
    jdataview_begincellchange(x->dv, gensym("value"), row);
    jdataview_setcellvalue(x->dv, gensym("value"), row, 1, &v);
    jdataview_endcellchange(x->dv, gensym("value"), row);
    EXPECT_EQ(pr(a)->level, 8);
    EXPECT_EQ(pr(b)->level, 8);
    EXPECT_EQ(steps(p), before + 1);
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
    // A single undo has to restore both boxes to their starting 1, which also brings the step
    // count back to what it was before the edit.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(pr(a)->level, 1);
    EXPECT_EQ(pr(b)->level, 1);

    // An edit that records nothing leaves no step.
    jdataview_begincellchange(x->dv, gensym("value"), row);
    jdataview_endcellchange(x->dv, gensym("value"), row);
    EXPECT_EQ(steps(p), before);
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
    // An end without a begin closes nothing.
    jinspector_value_endchange(x, gensym("value"), row);
}

TEST_F(Inspector, InstanceAttributesAreNumberedAndRenamed) {
    object *p = patcher();
    object *a = probe(p);
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    // Adding twice without a name in between must give two different attributes, numbered 1 and 2,
    // not one attribute made twice.
    jinspector_tool_addinstance(x, nullptr);
    jinspector_tool_addinstance(x, nullptr);
    attreditor *first = jinspector_editor(x, gensym("untitled_attr_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(jinspector_editor(x, gensym("untitled_attr_2")), nullptr);
    EXPECT_EQ(object_attr_attr_getlong(a, gensym("untitled_attr_1"), gensym("instanceattr")), 1);
    qlong kind = 0, flags = 0;
    jdataview_getcellcomponent(x->dv, gensym("name"), first, &flags, nullptr);
    kind = jdataview_getcellcomponent(x->dv, gensym("name"), first, &flags, nullptr);
    EXPECT_EQ(kind, 2);

    // To its own name: nothing happens.
    atom same;
    atom_setsym(&same, gensym("untitled_attr_1"));
    jinspector_name_setvalue(x, gensym("name"), first, 1, &same);
    // The row must be the very same editor, so a rename to the current name neither removes nor
    // rebuilds it.
    EXPECT_EQ(jinspector_editor(x, gensym("untitled_attr_1")), first);

    // Gives the attribute a value before the rename, so that the 4 read back from "weight" shows
    // the value moved along with the name.
    atom v = lng(4);
    object_attr_setvalueof(a, gensym("untitled_attr_1"), 1, &v);
    atom renamed;
    atom_setsym(&renamed, gensym("weight"));
    jinspector_name_setvalue(x, gensym("name"), first, 1, &renamed);
    EXPECT_EQ(jinspector_editor(x, gensym("untitled_attr_1")), nullptr);
    // The rename keeps the editor and changes the name it is found by, so a row pointer held by
    // the caller is still good afterwards.
    EXPECT_EQ(jinspector_editor(x, gensym("weight")), first);
    EXPECT_EQ(object_attr_get(a, gensym("untitled_attr_1")), nullptr);
    EXPECT_EQ(object_attr_getlong(a, gensym("weight")), 4);

    // Removal takes away both the attribute on the box and its row, so first must not be used
    // after this call.
    jinspector_tool_removeinstance(x, first);
    EXPECT_EQ(object_attr_get(a, gensym("weight")), nullptr);
    EXPECT_EQ(jinspector_editor(x, gensym("weight")), nullptr);
    // A class attribute is no instance attribute to remove.
    jinspector_tool_removeinstance(x, jinspector_editor(x, gensym("level")));
    EXPECT_NE(object_attr_get(a, gensym("level")), nullptr);
}

TEST_F(Inspector, FreedInspecteesLeaveNoRows) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p);
    jinspector *x = inspector({a, b});
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(rows(x).empty());
    atom gone = obj(b);
    // Removes the second box from the patcher; b must not be used from here on.
    jpatcher_remove(p, gensym("remove"), 1, &gone);
    // All rows go, although one inspectee is left in the list: the inspector does not fall back to
    // showing the remaining box.
    EXPECT_TRUE(rows(x).empty());
    EXPECT_EQ(objectlist_count(x->inspectees), 1);
    EXPECT_EQ(objectlist_getfirst(x->inspectees), a);
}

TEST_F(Inspector, NumbersFromADocumentAreRefused) {
    object *p = patcher();
    object *a = probe(p);
    // A document holding an inspector box with made-up addresses.
    std::string text = "@qorclass inspector @inspectees " +
                       std::to_string(reinterpret_cast<intptr_t>(a)) + " 16 " +
                       std::to_string(0x7fffdeadbeefLL);
    PostCapture posts;
    // The refusal is tested under the loading context, which has to be open while the box is made
    // and closed again before the checks.
    eventcontext_begin(EVENTCONTEXT_LOADING, 0, nullptr, nullptr);
    jinspector *x = reinterpret_cast<jinspector *>(box_from(patcher(), dictionary_fromtext(text.c_str())));
    eventcontext_end();
    // Here an inspector is still made, with an empty inspectee list and no rows, unlike a
    // dictionary that has no inspectees at all.
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(objectlist_count(x->inspectees), 0);
    EXPECT_TRUE(rows(x).empty());
    EXPECT_GE(posts.count("inspectees: objects cannot be named by number in a document"), 1u);
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

// A row dropped on a box makes a message box that sets the attribute:
// its text is the name and "$1" whatever characters the name holds.
TEST_F(Inspector, ADroppedRowMakesOneMessageBoxWhateverTheName) {
    object *p = patcher();
    object *a = probe(p);
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    // Quotes, blanks and an "@" word in one name: pasted unescaped into a box's creation text, it
    // would end the name early and set fixwidth to 0.
    symbol *odd = gensym("tricky \"name\" @fixwidth 0");
    atom none;
    atom_setlong(&none, 0);
    ASSERT_EQ(object_addattr_atoms(a, odd, gensym("atom"), 0, 1, &none), QERR_NONE);
    // The attribute was put on the box after the inspector was made, so its row is built directly
    // here and not looked up by name.
    attreditor *row = attreditor_make(x, x->inspectees, odd, false);
    ASSERT_NE(row, nullptr);
    // The probe takes drops as a box, locked or not.
    pr(a)->droprole = gensym("box");
    const size_t boxes = boxcount(p);
    attreditor_dropaction(row, a, nullptr);
    ASSERT_EQ(boxcount(p), boxes + 1);
    object *made = nullptr;
    // Takes the last box that is not the probe. With exactly one box added, as asserted above,
    // that is the new one, and its class is checked next.
    for (qlong i = 0; i < qlong(boxcount(p)); i++)
        if (auto *b = static_cast<object *>(linklist_getindex(record(p)->p_boxes, i)); b != a)
            made = b;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(made), gensym("message"));
    // Its text is the name, read as typed text, and "$1": what the name
    // holds ("@fixwidth 0" here) is no attribute of the box.
    qlong n = 0;
    atom *name = nullptr;
    // The expected text is built by parsing the name in the same way as typed text and turning the
    // atoms back into text, so quoting and spacing agree on both sides.
    ASSERT_EQ(atom_setparse(&n, &name, odd->name), QERR_NONE);
    const std::string expected = atoms_as_text(n, name) + " $1";
    sysmem_freeptr(name);
    atombuf *text = reinterpret_cast<jbox *>(made)->b_boxatoms;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(atoms_as_text(text->a_argc, text->a_argv), expected);
    // Guards the index below: with no atoms, a_argc - 1 would point before the array.
    ASSERT_GT(text->a_argc, 0);
    // Equal text is not enough: a plain symbol spelled "$1" would read the same but would not be
    // replaced by the incoming value.
    EXPECT_EQ(atom_gettype(text->a_argv + text->a_argc - 1), ATOM_DOLLAR);
    // Its width is fitted to the text when a view first shows it.
    void *info = nullptr;
    ASSERT_EQ(object_obex_lookup(made, gensym("boxtextinfo"), &info), QERR_NONE);
    ASSERT_NE(info, nullptr);
    // Reads the start of the record as a 64-bit integer, so this check depends on that field
    // staying first in it.
    EXPECT_EQ(static_cast<int64_t *>(info)[0], 1) << "fixwidth";
}

} // namespace
} // namespace qor::test

namespace qor::test {
namespace {

TEST_F(Inspector, ToolsRevertFreezeAndTheFrozenValue) {
    object *p = patcher();
    object *c = controller_of(p);
    object *a = probe(p);
    jinspector *x = inspector({a});
    ASSERT_NE(x, nullptr);
    attreditor *row = jinspector_editor(x, gensym("level"));
    ASSERT_NE(row, nullptr);
    // Level still has its starting 1, which counts as unchanged; writing 7 straight into the field
    // is noticed without telling the editor.
    EXPECT_EQ(attreditor_changed(row), 0);
    pr(a)->level = 7;
    EXPECT_EQ(attreditor_changed(row), 1);
    const size_t before = steps(p);
    jinspector_tool_revert(x, row);
    EXPECT_EQ(pr(a)->level, 1);
    EXPECT_EQ(steps(p), before + 1) << "one undoable step";
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));

    // Freezes the current value, 1 after the revert. The field then moves to 3, and setting to the
    // frozen value must bring back 1 without unfreezing the attribute.
    jinspector_tool_freeze(x, row, 1);
    EXPECT_TRUE(object_attr_frozen(a, gensym("level")));
    pr(a)->level = 3;
    jinspector_tool_settofrozenvalue(x, row);
    EXPECT_EQ(pr(a)->level, 1);
    jinspector_tool_freeze(x, row, 0);
    EXPECT_FALSE(object_attr_frozen(a, gensym("level")));
    // Nothing frozen: the edit opens and closes and sets nothing.
    pr(a)->level = 4;
    jinspector_tool_settofrozenvalue(x, row);
    EXPECT_EQ(pr(a)->level, 4);
    EXPECT_FALSE(jpatchercontroller_insidetransaction(c));
}

// What the creation dictionary leaves out comes from the class: without it
// the table showed no column and rows one pixel high. The columns are shown
// through the columns themselves, and a dictionary's own value wins.
TEST_F(Inspector, ANewBoxTakesTheClassDefaultsAndShowsItsColumns) {
    object *p = patcher();
    object *a = probe(p);
    // Each case holds extra creation text and what the box must then show: the first leaves
    // everything to the class, the second overrides four settings.
    struct Case {
        const char *extra;
        bool attrname;
        qlong name_width, rowheight;
        double fontsize;
    } cases[] = {
        {"", false, 160, 24, 10.},
        {"@attrvisible 1 @name_width 200 @rowheight 30 @fontsize 12", true, 200, 30, 12.},
    };
    for (const Case &k : cases) {
        dictionary *d = dictionary_fromtext((std::string("@qorclass inspector ") + k.extra).c_str());
        atom inspectee = obj(a);
        // The inspectee is added as an object reference, not written into the text: as text it
        // could only be a number, and those are refused when a document is loaded.
        dictionary_appendatoms_flags(d, gensym("inspectees"), 1, &inspectee,
                                     DICTIONARY_ENTRY_REFERENCE);
        auto *x = reinterpret_cast<jinspector *>(box_from(p, d));
        ASSERT_NE(x, nullptr) << k.extra;
        EXPECT_EQ(jdataview_getheight(x->dv), k.rowheight) << k.extra;
        // Neither case names value_width or attrname_minwidth, so 180 and 60 must come from the
        // class in both, even when other settings are overridden.
        EXPECT_EQ(x->value_width, 180.) << k.extra;
        EXPECT_EQ(x->attrname_minwidth, 60.) << k.extra;
        EXPECT_EQ(jbox_get_fontsize(&x->b.b_ob), k.fontsize) << k.extra;
        t_jcolumn *attrname = jdataview_getnamedcolumn(x->dv, gensym("attrname"));
        t_jcolumn *name = jdataview_getnamedcolumn(x->dv, gensym("name"));
        t_jcolumn *value = jdataview_getnamedcolumn(x->dv, gensym("value"));
        ASSERT_TRUE(attrname && name && value);
        EXPECT_EQ(jcolumn_getvisible(attrname) != 0, k.attrname) << k.extra;
        EXPECT_TRUE(jcolumn_getvisible(name)) << k.extra;
        EXPECT_TRUE(jcolumn_getvisible(value)) << k.extra;
        EXPECT_EQ(name->width, k.name_width) << k.extra;
        EXPECT_EQ(value->width, 180) << k.extra;
        // The attrname width is checked in the case that shows the column; the 120 is again the
        // class's value, since the text does not give one.
        if (k.attrname)
            EXPECT_EQ(attrname->width, 120);
    }
}

// The clue texts stay the box's: the data view frees none of them, and
// the pointer passing over every cell asks again and again.
TEST_F(Inspector, ClueTextsAreKeptByTheBox) {
    object *p = patcher();
    jinspector *x = inspector({probe(p)});
    ASSERT_NE(x, nullptr);
    attreditor *row = jinspector_editor(x, gensym("level"));
    // The switch chooses the clue: with 0 it is the reference description, for which the fallback
    // text appears here, and with 1 it is the attribute's name.
    for (char lookup : {0, 1}) {
        x->cluelookupattr = lookup;
        char *first = nullptr, *again = nullptr;
        jdataview_getcellclue(x->dv, gensym("value"), row, &first);
        jdataview_getcellclue(x->dv, gensym("value"), row, &again);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, again) << "the same kept text, nothing new to free";
        EXPECT_STREQ(first, lookup ? "level" : "No reference description available");
        // Runs the path taken when the pointer enters a cell, between the two rounds of asking, to
        // show that it does not upset the kept texts.
        jdataview_cellenter(x->dv, gensym("name"), row, 0, 0);
    }
    char *title = nullptr, *text = nullptr;
    jdataview_getcolumnheaderclue(x->dv, jdataview_getnamedcolumn(x->dv, gensym("value")), &title,
                                  &text);
    EXPECT_STREQ(title, "inspector");
    EXPECT_STREQ(text, "valueheader");
}

// The table follows the theme: each of its colours is linked to the
// theme colour that names it, so a theme change reaches an open inspector.
TEST_F(Inspector, TheTableFollowsTheThemesColours) {
    object *p = patcher();
    jinspector *x = inspector({probe(p)});
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(jdataview_getpaintcellseparator(x->dv));
    EXPECT_TRUE(jdataview_getdrawheadertopline(x->dv));
    EXPECT_FALSE(jdataview_getdrawheaderbottomline(x->dv));
    const std::pair<const char *, const char *> links[] = {
        {"inspector_selectedrow", "selectcolor"},
        {"inspector_background", "rowcolor1"},
        {"refbar_stripe2", "rowcolor2"},
        {"qorwindow_posttext", "headertextcolor"},
        {"inspector_header_background", "headerbgcolor"},
        {"inspector_headerline", "headerlinecolor"},
    };
    // Gives every link its own colour, so a link to the wrong theme colour is noticed: the first
    // gets red 0.1 and blue 0.9, the second 0.2 and 0.8, the last 0.6 and 0.4. Green is the same
    // for all and is not compared.
    double shade = 0.1;
    for (const auto &[theme, attr] : links) {
        const jrgba set{shade, 0.5, 1 - shade, 1};
        shade += 0.1;
        // A theme the test has not loaded may lack the colour: it is made,
        // then changed, as a theme loaded later would.
        const jrgba off{0, 0, 0, 1};
        jcolor_new(gensym(theme), &off, &off, 0, nullptr, nullptr);
        jcolor_setcolor(gensym(theme), &set, nullptr);
        jrgba got{};
        // Reads the colour from the data view's attribute and not from the theme, with nothing
        // telling the inspector of the change in between.
        ASSERT_EQ(object_attr_getjrgba(x->dv, gensym(attr), &got), QERR_NONE) << attr;
        EXPECT_NEAR(got.red, set.red, 1e-6) << theme << " -> " << attr;
        EXPECT_NEAR(got.blue, set.blue, 1e-6) << theme << " -> " << attr;
    }
}

// The font panel edits the inspectees; the box fills its container
// sideways from where it stands, and keeps its height.
TEST_F(Inspector, TheFontTargetIsTheInspecteesAndTheBoxFillsItsContainersWidth) {
    object *p = patcher();
    object *a = probe(p), *b = probe(p);
    jinspector *x = inspector({a, b});
    ASSERT_NE(x, nullptr);
    qlong count = 0;
    atom *atoms = nullptr;
    object *view = &x->b.b_ob; // answered as none without a controller
    // Answers through its arguments: the count, an allocated array of objects in inspectee order,
    // which the caller frees, and the view. View starts out non-null, so the null checked below
    // must have been written by the call.
    object_method(x, gensym("getfonttarget"), &count, &atoms, &view);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(atom_getobj(atoms), a);
    EXPECT_EQ(atom_getobj(atoms + 1), b);
    EXPECT_EQ(view, nullptr);
    sysmem_freeptr(atoms);

    qrect r{10, 20, 100, 80};
    jbox_set_patching_rect(&x->b.b_ob, &r);
    double w = 0, h = -1;
    // The container is 300 wide and the box starts at 10, so the width becomes 300 - 10 = 290. The
    // same rule applied to the height would give 200 - 20 = 180, but it has to stay 80.
    EXPECT_TRUE(jdataview_containersize(x->dv, &x->b.b_ob, &w, &h, 300, 200));
    // Reads the rectangle again, since the call changes the box itself as well as the width it
    // answers.
    jbox_get_patching_rect(&x->b.b_ob, &r);
    EXPECT_EQ(r.width, 290);
    EXPECT_EQ(r.height, 80) << "the height is the box's own";
    EXPECT_EQ(w, 290);
}

} // namespace
} // namespace qor::test
