// The colour-cell link: the colour well's transactions become one begin
// and one end change around all their values; a change outside one is
// begin, value, end; a fill cell hands its fill as a dictionary; the pop-up's
// hiding ends an open change and takes the click screen away; once the
// pop-up object is gone a click on a stale screen does nothing.
#include "dataview/table/cells/color_custom_component.h"
#include "dataview/table/cells/colorcomponentproxy.h"
#include "dataview/table/cells/data_view_click_screen_component.h"
#include "tests/dataview/table/table_client.h"

#include "styles/colorpopup/colorpopup.h"
#include "objects/widgets/colorwell.h"
#include "patcher/patchers/patcher_object.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/registry.h"

#include <string>
#include <vector>

namespace {

using qor::test::row_ref;
using qor::test::TableComponent;

// A client that writes what it is told into a list owned by the fixture. The header has to stay
// the first member, because the object system and this struct share the same pointer.
struct ValueClient {
    object ob;
    std::vector<std::string> *heard;
};
void vc_text(ValueClient *, symbol *, t_rowref, char *text, qlong maxlen) { std::snprintf(text, size_t(maxlen), "c"); }
void vc_begin(ValueClient *x, symbol *, t_rowref) { x->heard->push_back("begin"); }
void vc_end(ValueClient *x, symbol *, t_rowref) { x->heard->push_back("end"); }
// Turns a value message into one readable line: numbers with two decimals, a dictionary holding
// "color1" as "fill", and another object as "object". A colour cell thus reads as four numbers and
// a fill cell as a single word.
void vc_value(ValueClient *x, symbol *, t_rowref, qlong argc, atom *argv) {
    std::string v = "value";
    for (qlong i = 0; i < argc; i++) {
        if (atom_gettype(argv + i) == ATOM_OBJ) {
            auto *d = static_cast<dictionary *>(atom_getobj(argv + i));
            v += dictionary_hasentry(d, gensym("color1")) ? " fill" : " object";
        } else {
            char n[32];
            std::snprintf(n, sizeof n, " %.2f", atom_getfloat(argv + i));
            v += n;
        }
    }
    x->heard->push_back(v);
}

// A colour cell placed at (section, row, column) as the table places one,
// showing a colour or a fill.
struct TestColourCell : ColorCustomComponent {
    // The place is set here because the link reports its changes for the cell's row and column.
    TestColourCell(DataViewComponent *table, void *section, int row, int column, bool fill)
        : ColorCustomComponent(*table, 0, gensym("color")) {
        setSectionRowAndColumn(section, row, column);
        isFill = fill;
    }
};

// Replaces the table's usual client with one that records begin, value and end, and gives the
// tests a shown table with one colour column and two rows. The cells themselves are made by each
// test.
class ColourCellLink : public TableComponent {
protected:
    void SetUp() override {
        TableComponent::SetUp();
        // The class is registered once for the whole run, while the client object is new for each
        // test.
        static qorclass *k = [] {
            qorclass *c = class_new(qor::test::unique_name("link", "client").c_str(), nullptr, nullptr,
                                    sizeof(ValueClient), nullptr, 0);
            class_addmethod(c, qor::test::M(vc_text), "getcelltext", ATOM_CANT, 0);
            class_addmethod(c, qor::test::M(vc_begin), "begin", ATOM_CANT, 0);
            class_addmethod(c, qor::test::M(vc_end), "end", ATOM_CANT, 0);
            class_addmethod(c, qor::test::M(vc_value), "value", ATOM_CANT, 0);
            class_register(gensym("nobox"), c);
            return c;
        }();
        vclient = static_cast<ValueClient *>(object_alloc(k));
        // Must be set before the client is attached, as the handlers write through this pointer
        // without checking it.
        vclient->heard = &heard;
        jdataview_setclient(dv, &vclient->ob);
        t_jcolumn *c = column("colour");
        // The names are given in the order value, begin, end, unlike the order in which they are
        // sent.
        jcolumn_setvaluemsg(c, gensym("value"), gensym("begin"), gensym("end"));
        rows(2);
        table = qor::test::ShownTables::show(dv);
        ASSERT_NE(table, nullptr);
        id = int(jcolumn_getid(c));
        section = jdataview_getnthsection(dv, 0);
    }
    void TearDown() override {
        // The base client goes back in before this one is freed, so the view doesn't hold a dead
        // client while the base class tears down.
        jdataview_setclient(dv, &client->ob);
        object_free(vclient);
        TableComponent::TearDown();
    }
    // Calls the link's notification handler directly, as though a colour well had sent the
    // message, so most tests need no real well.
    void notify(ColorCustomComponent &cell, const char *msg, void *sender = nullptr, void *data = nullptr) {
        colorcomponentproxy_notify(cell.link, gensym("colorwell"), gensym(msg), sender, data);
    }
    // A pop-up never shown, over any object as its well.
    object *new_popup() {
        // The class has to be set up before an object of it can be created by name.
        colorpopup_initclass();
        atom well;
        atom_setobj(&well, &vclient->ob);
        return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("colorpopup"), 1, &well));
    }
    // Gives the fill the same colour in all three fields, so it doesn't matter which one a cell
    // reads; the remaining fields are zero.
    static t_fillspec solid(double r, double g, double b, double a) {
        t_fillspec f{};
        f.color = {r, g, b, a};
        f.color1 = f.color;
        f.color2 = f.color;
        return f;
    }

    ValueClient *vclient = nullptr;
    std::vector<std::string> heard;
    DataViewComponent *table = nullptr;
    t_jdataview_section *section = nullptr;
    int id = 0;
};

// A drag in a colour picker sends many values, and they must reach the client as one change that
// can be undone as a whole.
TEST_F(ColourCellLink, ATransactionIsOneBeginAndOneEndAroundAllItsValues) {
    TestColourCell cell(table, section, 1, id, false);
    ASSERT_NE(cell.link, nullptr);
    notify(cell, "colorwell_begintransaction");
    for (int i = 0; i < 10; i++) {
        t_fillspec f = solid(i / 10.0, 0.5, 0.25, 1);
        notify(cell, "colorchange", nullptr, &f);
    }
    notify(cell, "colorwell_endtransaction");
    // One begin, ten values and one end. The values run from i = 0 to 9, so the first red is 0.00
    // and the tenth, at index 10, is 0.90.
    ASSERT_EQ(heard.size(), 12u);
    EXPECT_EQ(heard.front(), "begin");
    EXPECT_EQ(heard[1], "value 0.00 0.50 0.25 1.00");
    EXPECT_EQ(heard[10], "value 0.90 0.50 0.25 1.00");
    EXPECT_EQ(heard.back(), "end");
    // Both the link's count and the cell's own flag must be back at rest, or the next single
    // change would go out without its brackets.
    EXPECT_EQ(cell.link->intransaction, 0);
    EXPECT_FALSE(cell.changeOpen);
}

// Without a transaction the cell has to open and close the change itself. The fill cell sends its
// value as a dictionary, which the client notes as "fill".
TEST_F(ColourCellLink, AChangeOutsideATransactionIsBracketedAlone) {
    struct Case {
        bool fill;
        std::vector<std::string> heard;
    } cases[] = {
        {false, {"begin", "value 1.00 0.00 0.00 0.50", "end"}},
        {true, {"begin", "value fill", "end"}},
    };
    for (const Case &c : cases) {
        // The list is shared by both cases, so it is emptied before each.
        heard.clear();
        TestColourCell cell(table, section, 0, id, c.fill);
        t_fillspec f = solid(1, 0, 0, 0.5);
        notify(cell, "colorchange", nullptr, &f);
        EXPECT_EQ(heard, c.heard) << (c.fill ? "fill cell" : "colour cell");
        if (c.fill) {
            EXPECT_EQ(cell.fill.color.alpha, 0.5) << "the cell keeps the fill it was given";
        }
    }
}

// Follows a pop-up to its end in two steps: first it hides with a transaction still open, then its
// object is freed.
TEST_F(ColourCellLink, HidingEndsTheChangeTakesTheScreenAwayAndAStaleClickDoesNothing) {
    TestColourCell cell(table, section, 0, id, false);
    object *popup = new_popup();
    // Sets up by hand the state of an open pop-up: the cell's pointer and flag, the link listening
    // to the pop-up, and the click screen.
    cell.colorPopup = popup;
    cell.popupOpen = true;
    // This attachment is what lets the link hear that the pop-up is freed; without it the cell
    // would keep a dangling pointer.
    object_attach_byptr_register(cell.link, popup, gensym("nobox"));
    table->addClickScreen(&cell.link->ob);
    notify(cell, "colorwell_begintransaction");
    ASSERT_EQ(heard, (std::vector<std::string>{"begin"}));

    // Taken before the notification, so the recorded hide time can't be earlier.
    const juce::int64 before = juce::Time::currentTimeMillis();
    notify(cell, "popuphiding", popup);
    // No end of transaction was sent, so this end comes from the hiding itself.
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "end"})) << "the open change ended";
    EXPECT_FALSE(cell.popupOpen);
    EXPECT_EQ(table->getClickScreen(), nullptr);
    EXPECT_GE(cell.link->lasthidetime, before);

    // The pop-up object goes: the link hears it and forgets it.
    object_free(popup);
    EXPECT_EQ(cell.colorPopup, nullptr);
    EXPECT_EQ(cell.link->popupfreed, 1);
    // Puts up a screen with no pop-up behind it. The link must see popupfreed and leave the screen
    // alone, which is why it is still there below.
    table->addClickScreen(&cell.link->ob);
    object_method(cell.link, gensym("clickinscreen"));
    EXPECT_NE(table->getClickScreen(), nullptr) << "a click on a stale screen does nothing";
    // Removed by hand because the screen's owner is the link of a cell about to go out of scope.
    table->removeClickScreen();
}

// The counterpart of the stale click: with a live pop-up the same message frees it and removes the
// screen. The cell does the freeing, so the test must not free the pop-up again.
TEST_F(ColourCellLink, AClickInTheScreenWhileThePopupLivesClosesIt) {
    TestColourCell cell(table, section, 0, id, false);
    object *popup = new_popup();
    cell.colorPopup = popup;
    object_attach_byptr_register(cell.link, popup, gensym("nobox"));
    table->addClickScreen(&cell.link->ob);
    object_method(cell.link, gensym("clickinscreen"));
    EXPECT_EQ(cell.colorPopup, nullptr) << "freed by the cell";
    EXPECT_EQ(cell.link->popupfreed, 1);
    EXPECT_EQ(table->getClickScreen(), nullptr);
}

} // namespace

namespace {

// Adds the patcher and colour well classes to the fixture, for tests that make a real well.
class ColourWellOfTheCell : public ColourCellLink {
protected:
    void SetUp() override {
        ColourCellLink::SetUp();
        jpatcher_initclass();
        colorwell_initclass();
    }
};

// Makes a real well through the proxy and checks where it lives, that an awkward name stays one
// symbol, and that its changes travel back to the client.
TEST_F(ColourWellOfTheCell, TheHiddenWellLivesInTheLinksOwnPatcherAndTakesAnyNameAsOne) {
    TestColourCell cell(table, section, 0, id, false);
    t_fillspec f = solid(0.1, 0.2, 0.3, 1);
    // A name that, written into creation text, would have made attributes of its own.
    symbol *name = gensym("my colour @hidden 0 \"quoted\" @isfillattr 1");
    object *well = nullptr;
    // Repeated to show that wells don't pile up: each call replaces the well before it, so just
    // the last pointer may be used.
    for (int i = 0; i < 3; i++)
        well = colorcomponentproxy_makewell(cell.link, name, 0, &f);
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(object_classname(well), gensym("colorwell"));
    EXPECT_EQ(object_attr_getsym(well, gensym("colorattrname")), name);
    // Had the name been parsed as text, its "@hidden 0" and "@isfillattr 1" would have turned this
    // and the next value round.
    EXPECT_EQ(object_attr_getchar(well, gensym("hidden")), 1);
    EXPECT_EQ(object_attr_getchar(well, gensym("isfillattr")), 0);
    ASSERT_NE(cell.link->patcher, nullptr);
    EXPECT_EQ(jbox_get_patcher(well), cell.link->patcher) << "never the user's patcher";
    EXPECT_EQ(jpatcher_get_count(cell.link->patcher), 1) << "each new pop-up's well replaces the last";

    // The pop-up's edits reach the client through the well: one change.
    colorwell_begintransaction(well);
    for (int i = 1; i <= 3; i++) {
        t_fillspec step = solid(i / 4.0, 0, 0, 1);
        colorwell_change(well, &step);
    }
    colorwell_endtransaction(well);
    EXPECT_EQ(heard, (std::vector<std::string>{"begin", "value 0.25 0.00 0.00 1.00", "value 0.50 0.00 0.00 1.00",
                                               "value 0.75 0.00 0.00 1.00", "end"}));

    // The well goes with its pop-up.
    cell.hidePopup();
    EXPECT_EQ(cell.link->well, nullptr);
    EXPECT_EQ(jpatcher_get_count(cell.link->patcher), 0);
}

} // namespace
