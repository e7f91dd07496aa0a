// The single inspector on the test's own X server: one window per client,
// shaped by what the client answers (or the defaults when it answers
// nothing), reopened where it was closed, its view state restored from
// the client, its commands handed to the client with the selected row,
// the client's font followed into the font panel; and the application's
// Preferences window opened by its "preferences" message.
#include "dataview/inspector/singleinspector.h"

#include "dataview/inspector/jinspector.h"
#include "dataview/inspector/jinspector_views.h"
#include "dataview/table/jdataview_internal.h"
#include "objects/objects_entries.h"
#include "runtime/startup/startup_internal.h"
#include "styles/fontpanel/fontpanel.h"
#include "styles/styles_hooks.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace qor::test {
namespace {

symbol *S(const char *text) { return gensym(text); }

// A client with attributes in two categories and a font of its own,
// answering every optional message and recording what it is sent.
struct Client {
    // Must come first, because the tests pass &c->ob as the object while the memory was allocated
    // as a whole Client.
    object ob;
    // The slot for per-object storage, whose offset is given to class_obexoffset_set. The saved
    // view state and the added "extra" attribute depend on it.
    void *obex;
    qlong count;
    double tint[4];
    symbol *word;
    symbol *myfont;
    double mysize;
    qlong myface;
    // A pointer and not a vector in place, since object_alloc hands out raw memory and runs no C++
    // constructor. new_client creates the log and free_client deletes it.
    std::vector<std::string> *heard;
    // The box passed with "inspector_editor", kept so that a test can compare it with the
    // inspector's own box.
    object *editor;
};

// Appends one line to the client's log. The tests mostly look at the last entry, so the order of
// calls matters there.
void heard(Client *x, const std::string &line) { x->heard->push_back(line); }

// The row filter that the answering client offers for its common tab: an attribute passes when its
// category is "Mine", which holds for "count" and "word".
qlong mine_only(object *, object *attr) {
    return attr && object_attr_getsym(attr, S("category")) == S("Mine");
}

// Gives one of two classes with the same attributes. They differ only in the methods: the
// answering one has all the optional inspector messages, the plain one has none, so a test can
// tell a default from an answer.
qorclass *client_class(bool answering) {
    auto make = [](const char *name, bool answers) {
        qorclass *k = class_new(name, nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_obexoffset_set(k, offsetof(Client, obex));
        class_addattr(k, attr_offset_new(S("count"), S("long"), 0, nullptr, nullptr, offsetof(Client, count)));
        class_addattr(k, attr_offset_array_new(S("tint"), S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Client, tint)));
        // This style is what puts "tint" on the default colour tab. No other attribute here has
        // it, so that tab shows exactly one row.
        class_attr_addattr_parse(k, S("tint"), S("style"), S("symbol"), 0, "rgba");
        class_addattr(k, attr_offset_new(S("word"), S("symbol"), 0, nullptr, nullptr, offsetof(Client, word)));
        // "word" and "count" share this category, and together they make the two rows the tests
        // expect under "Mine".
        class_attr_addattr_parse(k, S("word"), S("category"), S("symbol"), 0, "Mine");
        class_attr_addattr_parse(k, S("count"), S("category"), S("symbol"), 0, "Mine");
        class_addattr(k, attr_offset_new(S("myfont"), S("symbol"), 0, nullptr, nullptr, offsetof(Client, myfont)));
        class_addattr(k, attr_offset_new(S("mysize"), S("float64"), 0, nullptr, nullptr, offsetof(Client, mysize)));
        class_addattr(k, attr_offset_new(S("myface"), S("long"), 0, nullptr, nullptr, offsetof(Client, myface)));
        if (answers) {
            auto rect = [](Client *, qrect *r) -> void * {
                r->width = 420; // x, y and the height stay 0: the defaults fill them
                return nullptr;
            };
            auto title = [](Client *, symbol **t) -> void * {
                *t = S("Client Settings");
                return nullptr;
            };
            auto toolbar = [](Client *, symbol **t) -> void * {
                *t = S("clientbar");
                return nullptr;
            };
            auto clue = [](Client *, symbol **t) -> void * {
                *t = S("clientclue");
                return nullptr;
            };
            auto common = [](Client *, symbol **t) -> void * {
                *t = S("Mine");
                return nullptr;
            };
            // Hands back a function through the out parameter; the inspector then asks mine_only
            // about the attributes itself.
            auto filter = [](Client *, method *m) -> void * {
                *m = reinterpret_cast<method>(mine_only);
                return nullptr;
            };
            // Answers with the names of the three font attributes, not their values. The inspector
            // reads and writes the values through those names, which is how the client's font can
            // have attribute names of its own choice.
            auto font = [](Client *, symbol **n, symbol **s, symbol **f) -> void * {
                *n = S("myfont");
                *s = S("mysize");
                *f = S("myface");
                return nullptr;
            };
            auto editor = [](Client *x, object *box) -> void * {
                x->editor = box;
                return nullptr;
            };
            // Every question is logged before it is answered, with "(none)" when no row is passed.
            // Only "loadskin" gets a yes, so a different command that turns out enabled did not
            // get that from this method.
            auto command_enable = [](Client *x, symbol *command, symbol *row) -> qlong {
                heard(x, std::string("command_enable ") + command->name + " " + (row ? row->name : "(none)"));
                return command == S("loadskin");
            };
            // rv is read here as an input: it arrives holding the selected row's name. The logged
            // line is the command, its arguments and then the row, so "loadskin" without arguments
            // on row "word" gives "loadskin -> word". An argument that is not a symbol is logged
            // as "#".
            auto loadskin = [](Client *x, symbol *s, qlong argc, atom *argv, atom *rv) -> qerr {
                std::string line = s->name;
                for (qlong i = 0; i < argc; i++)
                    line += std::string(" ") + (atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i)->name : "#");
                line += std::string(" -> ") + (rv && atom_gettype(rv) == ATOM_SYM ? atom_getsym(rv)->name : "?");
                heard(x, line);
                return QERR_NONE;
            };
            auto addattr_enable = [](Client *) -> qlong { return 1; };
            // Adds "extra" to this one object, not to its class, and returns the new name in rv.
            // That name is how the inspector learns which row to add.
            auto addattr = [](Client *x, symbol *, qlong, atom *, atom *rv) -> qerr {
                object_addattr_parse(x, S("extra"), S("long"), 0, "5");
                atom_setsym(rv, S("extra"));
                return QERR_NONE;
            };
            // Only the attribute added above may be removed, so rows that come from the class
            // itself, such as "word", stay put.
            auto removeattr_enable = [](Client *, symbol *name) -> qlong { return name == S("extra"); };
            auto removeattr = [](Client *x, symbol *, qlong argc, atom *argv, atom *rv) -> qerr {
                if (argc > 0 && atom_getsym(argv) == S("extra")) {
                    object_deleteattr(x, S("extra"));
                    // Reports success only after the delete. For any other name rv is left as it
                    // came.
                    atom_setlong(rv, 1);
                }
                return QERR_NONE;
            };
            // The unary plus turns each captureless lambda into a plain function pointer, which M
            // needs. Methods registered with ATOM_CANT are called with their own C signatures,
            // while the ATOM_GIMMEBACK ones take the symbol, the arguments and an atom for the
            // result.
            class_addmethod(k, M(+rect), "inspector_rect", ATOM_CANT, 0);
            class_addmethod(k, M(+title), "inspector_title", ATOM_CANT, 0);
            class_addmethod(k, M(+toolbar), "inspector_toolbarid", ATOM_CANT, 0);
            class_addmethod(k, M(+clue), "inspector_clueclass", ATOM_CANT, 0);
            class_addmethod(k, M(+common), "inspector_getcommontabname", ATOM_CANT, 0);
            class_addmethod(k, M(+filter), "inspector_getcommontabfiltermethod", ATOM_CANT, 0);
            class_addmethod(k, M(+font), "inspector_fontattr", ATOM_CANT, 0);
            class_addmethod(k, M(+editor), "inspector_editor", ATOM_CANT, 0);
            class_addmethod(k, M(+command_enable), "command_enable", ATOM_CANT, 0);
            class_addmethod(k, M(+loadskin), "loadskin", ATOM_GIMMEBACK, 0);
            class_addmethod(k, M(+addattr_enable), "addattr_enable", ATOM_CANT, 0);
            class_addmethod(k, M(+addattr), "addattr", ATOM_GIMMEBACK, 0);
            class_addmethod(k, M(+removeattr_enable), "removeattr_enable", ATOM_CANT, 0);
            class_addmethod(k, M(+removeattr), "removeattr", ATOM_GIMMEBACK, 0);
        }
        class_register(S("nobox"), k);
        return k;
    };
    // Both classes are built on the first call and kept for the process, so each name is
    // registered only once however many clients the tests make.
    static qorclass *full = make("single_test_client", true);
    static qorclass *plain = make("single_test_plain", false);
    return answering ? full : plain;
}

// The client starts with Arial at 12 so that its font attributes hold usable values; the font test
// replaces both before it opens the inspector. Release the result with free_client, not
// object_free alone, or the log leaks.
Client *new_client(bool answering) {
    auto *x = static_cast<Client *>(object_alloc(client_class(answering)));
    x->heard = new std::vector<std::string>;
    x->myfont = S("Arial");
    x->mysize = 12;
    return x;
}

void free_client(Client *x) {
    // The pointer is saved because x is gone after object_free. The log is deleted last, so
    // whatever the client hears while it is being freed still has somewhere to go.
    auto *h = x->heard;
    object_free(x);
    delete h;
}

class SingleInspector : public ::testing::Test {
protected:
    // Without a display the test is skipped, but a display on which the harness cannot start is a
    // failure. The class setup comes after that and before any test opens an inspector, since its
    // window is built from these classes.
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        jinspector_initclass();
        tab_initclass();
        live_line_initclass();
    }
    // Edits through the window are remembered for the program's life.
    void TearDown() override { jinspector_clearrecent(); }
    qrect defrect(singleinspector *x) {
        qrect r{};
        jpatcher_get_defrect(x->patcher, &r);
        return r;
    }
    // Rows are grouped into sections, so the number on screen is the sum over all of them. It
    // changes with the chosen tab and with the search text.
    static qlong shown_rows(jinspector *box) {
        qlong rows = 0;
        for (qlong i = 0; i < jdataview_numsections(box->dv); i++)
            rows += jdataview_section_getnumrows(box->dv, jdataview_getnthsection(box->dv, i));
        return rows;
    }
    // Reads the tab names in order. The attribute call allocates the atom array and the caller
    // frees it. The tests use at(1) for the common tab, which throws instead of reading past the
    // end if there are too few tabs.
    static std::vector<symbol *> tabs(object *tab) {
        qlong n = 0;
        atom *av = nullptr;
        object_attr_getvalueof(tab, S("tabs"), &n, &av);
        std::vector<symbol *> out;
        for (qlong i = 0; i < n; i++)
            out.push_back(atom_getsym(av + i));
        sysmem_freeptr(av);
        return out;
    }
    DocumentWindowHarness harness;
};

TEST_F(SingleInspector, AClientAnsweringNothingGetsTheDefaultsAndOneWindow) {
    Client *c = new_client(false);
    singleinspector *x = singleinspector_new(&c->ob);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->patcher, nullptr);
    ASSERT_NE(x->box, nullptr);
    ASSERT_NE(x->tab, nullptr);
    EXPECT_EQ(jpatcher_get_title(x->patcher), gensym_tr("inspector"));
    const qrect r = defrect(x);
    // The full default rectangle: position 100, 100 and size 300 by 400. The answering client's
    // test gets the same numbers except for the width.
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{100, 100, 300, 400}));
    EXPECT_EQ(object_attr_getsym(x->patcher, S("toolbarid")), S("\"\" inspector"));
    EXPECT_EQ(tabs(x->tab).at(1), gensym_tr("Color"));
    EXPECT_EQ(reinterpret_cast<jinspector_filter>(object_method(x, S("getcommontabfiltermethod"))),
              jinspector_filter_color);
    EXPECT_EQ(x->box->viewname, jinspector_viewname(x->box, JINSPECTOR_VIEW_ALL)) << "no saved state: all";
    EXPECT_GT(shown_rows(x->box), 0);
    EXPECT_EQ(x->box->owner, &x->ob);
    EXPECT_EQ(object_attr_getobj(x, S("inspectee")), &c->ob);
    EXPECT_EQ(object_attr_getobj(x, S("inspector_patcher")), x->patcher);
    // The plain client has no "inspector_fontattr" method, so all the names stay null and there is
    // nothing to follow.
    for (symbol *s : x->fontattr)
        EXPECT_EQ(s, nullptr) << "no font tracking";

    // The view shows the colour rows alone on the common tab.
    atom one;
    // An "int" message picks a tab by its index, and index 1 is the common tab.
    atom_setlong(&one, 1);
    typedmess(x->tab, S("int"), 1, &one);
    EXPECT_EQ(x->category, gensym_tr("Color"));
    EXPECT_NE(jinspector_editor(x->box, S("tint")), nullptr);
    EXPECT_EQ(shown_rows(x->box), 1) << "only the rgba row";

    // Kept so that the second request can be checked for both things: the same inspector comes
    // back, and it has not built itself a new patcher. Creating one by class name must lead to the
    // same object too.
    object *patcher = x->patcher;
    EXPECT_EQ(singleinspector_new(&c->ob), x) << "asked again: the same window";
    EXPECT_EQ(x->patcher, patcher);
    EXPECT_EQ(object_new(S("nobox"), S("singleinspector"), &c->ob), static_cast<void *>(x));
    // Freeing the client also ends its inspector, so neither c nor x may be read after this; the
    // client's old address serves only as a lookup key.
    free_client(c);
    EXPECT_EQ(singleinspector_find(&c->ob), nullptr) << "the client's end frees its inspector";
}

TEST_F(SingleInspector, TheClientsAnswersShapeTheWindow) {
    Client *c = new_client(true);
    singleinspector *x = singleinspector_new(&c->ob);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->box, nullptr);
    EXPECT_EQ(jpatcher_get_title(x->patcher), S("Client Settings"));
    const qrect r = defrect(x);
    // The client set only a width of 420. The position and the height of 400 come from the
    // defaults, so the answer is filled in side by side and not taken or dropped as a whole.
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{100, 100, 420, 400}));
    // The client's id comes first and the word "inspector" is added after it, so "clientbar"
    // becomes "clientbar inspector".
    EXPECT_EQ(object_attr_getsym(x->patcher, S("toolbarid")), S("clientbar inspector"));
    EXPECT_EQ(c->editor, &x->box->b.b_ob);
    EXPECT_EQ(x->box->clueclass, S("clientclue"));
    EXPECT_EQ(x->box->cluelookupattr, 1);
    EXPECT_EQ(x->box->attrvisible, 0) << "attribute names hidden";
    EXPECT_EQ(tabs(x->tab).at(1), S("Mine"));

    symbol *name = nullptr;
    // The index is cast because an untyped message passes its arguments as they are, and the
    // method expects a full qlong.
    object_method(x, S("viewnameforindex"), qlong(1), &name);
    EXPECT_EQ(name, S("Mine"));
    object_method(x, S("viewnameforindex"), qlong(9), &name);
    EXPECT_EQ(name, S("Mine")) << "beyond the tabs, the common tab";

    // The client's filter decides the common tab's rows.
    atom mine;
    // A "symbol" message picks a tab by its name, where the plain client's test used "int" and an
    // index.
    atom_setsym(&mine, S("Mine"));
    typedmess(x->tab, S("symbol"), 1, &mine);
    EXPECT_EQ(x->category, S("Mine"));
    EXPECT_EQ(shown_rows(x->box), 2) << "count and word";

    // Searching keeps the category and narrows its rows.
    object_method(x, S("performsearch"), const_cast<char *>("wor"));
    // "wor" is found in "word" but not in "count", so the two rows of the category become one
    // while the view stays "Mine".
    EXPECT_EQ(x->box->filter, S("wor"));
    EXPECT_EQ(x->box->viewname, S("Mine"));
    EXPECT_EQ(shown_rows(x->box), 1);
    free_client(c);
}

TEST_F(SingleInspector, AClosedWindowReopensWhereItWas) {
    Client *c = new_client(false);
    singleinspector *x = singleinspector_new(&c->ob);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->view, nullptr);
    const qrect moved = {260, 180, 340, 420};
    object_attr_set_rect(x->view, S("rect"), &moved);
    // The window system may apply the move later, so the test runs the event loop until the view
    // reports the new place. Closing earlier could save the old rectangle.
    ASSERT_TRUE(pump_until([&] {
        qrect now{};
        object_attr_get_rect(x->view, S("rect"), &now);
        return now.x == moved.x && now.y == moved.y && now.width == moved.width;
    })) << "the window moved";
    object_method(x->patcher, S("wclose"));
    // The inspector may go some time after the close message, so this waits until it can no longer
    // be found. From here on x must not be used.
    ASSERT_TRUE(pump_until([&] { return singleinspector_find(&c->ob) == nullptr; }))
        << "closing the window frees its single inspector";
    double kept[4] = {0, 0, 0, 0};
    // The rectangle outlives the inspector: it is looked up by client, and a result of 1 says
    // there was one. The new inspector below then starts from it and not from 100, 100, 300, 400.
    ASSERT_EQ(singleinspector_savedrect(&c->ob, kept), 1);
    EXPECT_EQ((std::vector<double>{kept[0], kept[1], kept[2], kept[3]}), (std::vector<double>{260, 180, 340, 420}));

    singleinspector *again = singleinspector_new(&c->ob);
    ASSERT_NE(again, nullptr);
    const qrect r = defrect(again);
    EXPECT_EQ((std::vector<double>{r.x, r.y, r.width, r.height}), (std::vector<double>{260, 180, 340, 420}));
    free_client(c);
}

TEST_F(SingleInspector, TheViewStateComesBackFromTheClient) {
    // What a client kept from an earlier window, as read from a document.
    struct Case {
        // Stored text of the kind a document holds. "tin" without a category searches the all view
        // and finds only "tint"; "wor" with "Mine" finds only "word". The last case gives a scroll
        // position that is a word, and the window must still open in the all view.
        const char *state;
        const char *filter;   // the search text afterwards
        const char *viewname; // the view shown
        // The number of rows expected, or -1 when the case does not check it.
        qlong rows;
    } cases[] = {
        {"@tabcategory Mine", "", "Mine", 2},
        {"@filtertext wor @tabcategory Mine", "wor", "Mine", 1},
        {"@filtertext tin", "tin", nullptr, 1},
        {"@scrollposition oops @headervisible 1", "", nullptr, -1},
    };
    for (const Case &k : cases) {
        // A fresh client for each case, since a client has only one inspector and a second request
        // would return the old one with its state.
        Client *c = new_client(true);
        // The state has to be in place before the inspector is created, because it is read while
        // the window is being set up.
        object_obex_store(c, S("inspectorstate"), dictionary_fromtext(k.state));
        singleinspector *x = singleinspector_new(&c->ob);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->box, nullptr);
        EXPECT_EQ(x->box->filter, S(k.filter)) << k.state;
        // A null view name in the table stands for the all view, whose real name is asked from the
        // box.
        symbol *view = k.viewname ? S(k.viewname) : jinspector_viewname(x->box, JINSPECTOR_VIEW_ALL);
        EXPECT_EQ(x->box->viewname, view) << k.state;
        if (k.rows >= 0)
            EXPECT_EQ(shown_rows(x->box), k.rows) << k.state;

        // Hiding the window keeps the state, with the category chosen.
        object_method(x, S("patcherview_invis"));
        // Hiding has written the state back under the same key it was read from, so the lookup
        // checks the full round trip. The dictionary stays with the client and is not freed here.
        void *kept = nullptr;
        ASSERT_EQ(object_obex_lookup(c, S("inspectorstate"), &kept), QERR_NONE);
        auto *d = static_cast<dictionary *>(kept);
        symbol *category = nullptr, *text = nullptr;
        dictionary_getsym(d, S("tabcategory"), &category);
        dictionary_getsym(d, S("filtertext"), &text);
        EXPECT_EQ(category, x->category ? x->category : S("")) << k.state;
        EXPECT_EQ(text, S(k.filter)) << k.state;
        free_client(c);
    }
}

TEST_F(SingleInspector, CommandsReachTheClientWithTheSelectedRow) {
    Client *c = new_client(true);
    singleinspector *x = singleinspector_new(&c->ob);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(x->box, nullptr);
    EXPECT_EQ(object_commandenabled(x, S("loadskin")), 1);
    EXPECT_EQ(object_commandenabled(x, S("saveskin")), 0);
    // The client's own command_enable says no to "savecolors", so this yes comes from the
    // inspector itself. "saveskin" shows the client's refusal getting through.
    EXPECT_EQ(object_commandenabled(x, S("savecolors")), 1);
    EXPECT_EQ(object_commandenabled(x, S("removeattr_single")), 0) << "no row selected";
    EXPECT_EQ(object_commandenabled(x, S("undo")), 0) << "the client is no patcher";
    EXPECT_EQ(object_commandenabled(x, S("showattrs")), 0) << "canshowattrs off";
    atom rv;
    atom arg;
    atom_setsym(&arg, S("skinfile"));
    object_method_typed(x, S("loadskin"), 1, &arg, &rv);
    ASSERT_FALSE(c->heard->empty());
    EXPECT_EQ(c->heard->back(), "loadskin skinfile -> ") << "the empty symbol without a row";

    // Selects the row by its attribute editor in the "value" column. From now on, commands sent to
    // the client carry this row's name.
    jdataview_selectcell(x->box->dv, S("value"), jinspector_editor(x->box, S("word")));
    object_method_typed(x, S("loadskin"), 0, nullptr, &rv);
    EXPECT_EQ(c->heard->back(), "loadskin -> word");
    EXPECT_EQ(object_commandenabled(x, S("loadskin")), 1);
    // Asking whether a command is enabled passes the selected row as well, so the newest line in
    // the log is the question and no longer the command.
    EXPECT_EQ(c->heard->back(), "command_enable loadskin word");

    // Adding: the client makes the attribute and names it; its row joins.
    EXPECT_EQ(object_commandenabled(x, S("addattr_single")), 1);
    object_method_typed(x, S("addattr_single"), 0, nullptr, &rv);
    // The client named "extra" in its reply, so the row must exist now without the window being
    // reopened. The removal below works on the selected row, which is why this editor is selected
    // first.
    attreditor *extra = jinspector_editor(x->box, S("extra"));
    ASSERT_NE(extra, nullptr);
    jdataview_selectcell(x->box->dv, S("value"), extra);
    EXPECT_EQ(object_commandenabled(x, S("removeattr_single")), 1);
    object_method_typed(x, S("removeattr_single"), 0, nullptr, &rv);
    EXPECT_EQ(jinspector_editor(x->box, S("extra")), nullptr) << "the row went with the attribute";

    // Attribute names: shown and hidden when the client allows it.
    object_attr_setchar(x, S("canshowattrs"), 1);
    EXPECT_EQ(object_commandenabled(x, S("showattrs")), 1);
    // The column starts hidden, and "showattrs" works as a toggle: the first call shows it and
    // records that in the inspector's state, the second hides it again.
    t_jcolumn *names = jdataview_getnamedcolumn(x->box->dv, S("attrname"));
    ASSERT_NE(names, nullptr);
    EXPECT_FALSE(jcolumn_getvisible(names));
    object_method_typed(x, S("showattrs"), 0, nullptr, &rv);
    EXPECT_TRUE(jcolumn_getvisible(names));
    EXPECT_EQ(jinspector_state().showattrs, 1);
    object_method_typed(x, S("showattrs"), 0, nullptr, &rv);
    EXPECT_FALSE(jcolumn_getvisible(names));
    free_client(c);
}

// What the font panel was last told, with a count of the calls, so that a test can also show that
// nothing was sent.
struct Shown {
    std::string name;
    double size = 0;
    int calls = 0;
};
// Global because the hooks are lambdas without captures and have no other place to write to.
Shown g_shown;

TEST_F(SingleInspector, TheClientsFontFollowsIntoTheFontPanel) {
    qor::StylesHooks saved = qor::styles_hooks();
    qor::styles_hooks().fontpanel_isvisible = [] { return qlong(1); };
    qor::styles_hooks().fontpanel_setselection = [](const char *name, const jrgba *, qlong, qlong, double size) {
        g_shown.name = name ? name : "";
        g_shown.size = size;
        ++g_shown.calls;
    };
    qor::styles_hooks().fontpanel_show = [](qlong) {};
    Client *c = new_client(true);
    c->myfont = S("Courier");
    c->mysize = 15;
    singleinspector *x = singleinspector_new(&c->ob);
    ASSERT_NE(x, nullptr);
    // The inspector shows the client's font under its own fixed names: "fontname" reads what the
    // client keeps in "myfont", and "fontsize" what it keeps in "mysize".
    EXPECT_EQ(object_attr_getsym(x, S("fontname")), S("Courier"));
    EXPECT_EQ(object_attr_getfloat(x, S("fontsize")), 15);

    object *panel = fontpanel_getinstance();
    fontpanel_setview(panel, &x->ob, 1);
    EXPECT_EQ(g_shown.name, "Courier") << "the single inspector is the panel's target";
    // Set through the attribute and not by writing the field, because the inspector learns of the
    // change from the attribute being set. The panel must then be updated without another call
    // from the test.
    object_attr_setsym(c, S("myfont"), S("Helvetica"));
    EXPECT_EQ(object_attr_getsym(x, S("fontname")), S("Helvetica"));
    EXPECT_EQ(g_shown.name, "Helvetica") << "the open panel follows the client";
    // The count is taken just before an unrelated attribute changes, so even a repeat of the same
    // font would be noticed.
    const int before = g_shown.calls;
    object_attr_setlong(c, S("count"), 7);
    EXPECT_EQ(g_shown.calls, before) << "other attributes update nothing";

    // The panel's choice goes to the client's attributes.
    fontpanel_clientwindow_setfontinfo(&x->ob, S("Menlo"), 1, 18);
    // Storing the panel's choice on the inspector is one step and this message is the other: it
    // carries the name, the size of 18 and the face of 1 to the client's three attributes.
    object_method(x, S("fontinfochanged"));
    EXPECT_EQ(c->myfont, S("Menlo"));
    EXPECT_EQ(c->mysize, 18);
    EXPECT_EQ(c->myface, 1);
    atom target;
    // Cleared first, so that the object found in it afterwards must have been written by
    // "getfontview".
    atom_setobj(&target, nullptr);
    EXPECT_EQ(object_method(x, S("getfontview"), qlong(1), &target), static_cast<void *>(x));
    EXPECT_EQ(atom_getobj(&target), static_cast<void *>(x));
    // The panel lets go of its target before the client is freed, since the inspector goes with
    // the client and the panel would otherwise be left pointing at it.
    fontpanel_setview(panel, nullptr, 0);
    free_client(c);
    qor::styles_hooks() = saved;
}

// The colours are far enough apart that one pixel tells which theme entry painted it. The test
// looks up its expected colours in this same table.
const ThemeColour prefs_theme[] = {
    {"inspector_background", 250, 250, 250},
    {"refbar_stripe2", 225, 232, 240},
    {"toolbar_enabled_off", 190, 190, 190},
    {"inspector_tab", 40, 110, 200},
    {"toolbar_disabled_active", 200, 40, 40},
};

TEST_F(SingleInspector, ThePreferencesMessageOpensThePreferencesWindow) {
    // Home and configuration folders point into a temporary folder for this test, so opening the
    // preferences neither reads nor changes the real user's settings.
    TempFolder home("qor_single_prefs");
    ScopedEnv env_home("HOME", home.dir);
    ScopedEnv env_config("XDG_CONFIG_HOME", home.dir + "/.config");
    // Installed before the window opens, so that it is painted with the test's colours from the
    // start.
    install_theme(prefs_theme);
    object *app = qor::application_object_init();
    ASSERT_NE(app, nullptr);
    typedmess(app, S("preferences"), 0, nullptr);
    singleinspector *x = singleinspector_find(app);
    ASSERT_NE(x, nullptr) << "the preferences open a single inspector over the application";
    ASSERT_NE(x->box, nullptr);
    ASSERT_NE(x->view, nullptr);
    // The application opened this window itself, so the harness has to take it over before it can
    // paint it and read its pixels.
    ASSERT_TRUE(harness.adopt(jwind_findassoc(x->view))) << harness.failure();
    EXPECT_EQ(harness.window()->getName(), juce::String(gensym_tr("Preferences")->name));
    EXPECT_EQ(tabs(x->tab).at(1), gensym_tr("Patching"));
    EXPECT_GT(shown_rows(x->box), 0);
    typedmess(app, S("preferences"), 0, nullptr);
    EXPECT_EQ(singleinspector_find(app), x) << "asked again: the same window";

    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    // Takes a point in the view's coordinates, lets the harness turn it into a point in the window
    // image, and rounds down to the pixel that contains it.
    auto pixel = [&](double px, double py) {
        const juce::Point<float> at = harness.window_point(px, py);
        return image.getPixelAt(int(std::floor(at.x)), int(std::floor(at.y)));
    };
    qrect shown{};
    jbox_get_patching_rect(x->tab, &shown);
    // The sample points follow the real width of the tab strip. At a width of 300 the first lies
    // at x = 228, just inside the last quarter, and must have the chosen tab's colour; the second,
    // at x = 3, lies on a tab that is not chosen.
    const double w = shown.width;
    ASSERT_GT(w, 100);
    EXPECT_TRUE(near(pixel(w * 3 / 4 + 3, 3), theme_colour_in(prefs_theme, "inspector_tab")))
        << "the all view is chosen";
    EXPECT_TRUE(near(pixel(3, 3), theme_colour_in(prefs_theme, "toolbar_enabled_off")));
    std::set<juce::uint32> seen;
    // Walks down one column of pixels 30 in from the right edge, from just below the tabs to y =
    // 339, and collects the distinct colours. Both row backgrounds must turn up somewhere, so the
    // test does not depend on exact row heights.
    for (int y = 34; y < int(shown.width > 0 ? 340 : 0); y++)
        seen.insert(pixel(w - 30, y).getARGB());
    auto has = [&](const char *name) {
        for (juce::uint32 colour : seen)
            if (near(juce::Colour(colour), theme_colour_in(prefs_theme, name)))
                return true;
        return false;
    };
    EXPECT_TRUE(has("inspector_background")) << "rows below the tabs";
    EXPECT_TRUE(has("refbar_stripe2")) << "striped rows";

    // The common tab is the preferences' "Patching".
    atom one;
    atom_setlong(&one, 1);
    typedmess(x->tab, S("int"), 1, &one);
    EXPECT_EQ(x->box->viewname, gensym_tr("Patching"));
    // The application is not freed here, so its inspector is ended by freeing the patcher instead.
    // The lookup then confirms that nothing stays behind for the application.
    object_free(x->patcher);
    EXPECT_EQ(singleinspector_find(app), nullptr);
}

} // namespace
} // namespace qor::test
