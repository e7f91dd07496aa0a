/*
** tests/objects/chooser/chooser_preview_test.cpp
** The chooser's preview with a stand-in player registered under an
** outside player's class name, keeping only the messages the two
** exchange: linking through "__controller__", clicks on a row's control
** (play, pause, resume, another row), the state the player reports,
** unlinking on disconnect and when the player goes; and the drag item of
** a row by its file kind.
*/
#include "tests/objects/chooser/chooser_fixture.h"

#include "files/formats/filekind_internal.h"
#include "support/temp_folder.h"

#include "qor/fileformat.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/registry.h"

namespace {

using namespace qor::test::chooser;

// What the player was sent, and the state it reports.
struct Player {
    object ob;
    // Owned by the player and deleted in player_free; it is a pointer because object_alloc runs no
    // C++ constructors.
    std::vector<std::string> *heard;
    // A test sets this and the position by hand; the box sees them when it calls getplaystate.
    qlong state;
    double position;
};

// Answers whoever is bound to "__controller__" at that moment by passing itself in a "link"
// message. With nothing bound it does nothing.
void player_controller(Player *x) {
    if (object *controller = gensym("__controller__")->thing) {
        atom self;
        atom_setobj(&self, x);
        object_method_typed(controller, gensym("link"), 1, &self, nullptr);
    }
}

// One handler serves "open", "read" and "loop"; the selector passed in tells them apart in the
// record.
void player_note(Player *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    if (argc > 0)
        line += " " + qor::test::dictionaries::atoms_text(argc, argv);
    x->heard->push_back(line);
}

void player_toggleplay(Player *x) { x->heard->push_back("toggleplay"); }

// The third result is left unwritten, so a caller must not count on it being set.
void player_getplaystate(Player *x, qlong *state, double *position, double *) {
    *state = x->state;
    *position = x->position;
}

void player_free(Player *x) { delete x->heard; }

qorclass *player_class() {
    static qorclass *c = [] {
        // The class takes the name of the outside player, since the box picks its load message by
        // the kind of player it finds.
        qorclass *k = class_new("sfplay~", nullptr, qor::as_method(player_free), sizeof(Player), nullptr, 0);
        class_addmethod(k, qor::as_method(player_controller), "__controller__", 0);
        class_addmethod(k, qor::as_method(player_note), "open", ATOM_GIMME, 0);
        class_addmethod(k, qor::as_method(player_note), "read", ATOM_GIMME, 0);
        class_addmethod(k, qor::as_method(player_note), "loop", ATOM_GIMME, 0);
        class_addmethod(k, qor::as_method(player_toggleplay), "toggleplay", 0);
        class_addmethod(k, qor::as_method(player_getplaystate), "getplaystate", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class ChooserPreview : public ChooserFixture {
protected:
    // The base fixture is torn down first and the player freed after it. A test that frees the
    // player itself has to set the pointer to null, or it would be freed twice.
    void TearDown() override {
        ChooserFixture::TearDown();
        if (player)
            object_free(player);
    }
    Chooser *previewing() {
        Chooser *x = chooser("@preview 1");
        if (!x)
            return nullptr;
        set_items(x, "one.aif , two.aif");
        // Nothing is drawn in these tests, so the row height and margin are set by hand. They
        // place the control's square from 4 to 24 across and 0 to 20 down, with its middle at 14,
        // 10, the point click_control uses.
        x->lastrowheight = 20;
        x->effectivemargin = 4;
        player = static_cast<Player *>(object_alloc(player_class()));
        player->heard = new std::vector<std::string>;
        connect(x, 1);
        return x;
    }
    // What the patch line from the preview outlet reports to the box.
    void connect(Chooser *x, qlong kind) {
        // A kind of 1 reports a line connected and 0 one removed.
        object_method(x, gensym("patchlineupdate"), nullptr, kind, &x->b.b_ob,
                      qlong(qor::chooser::kPreview), player, qlong(0));
    }
    // A click at the middle of the row's control.
    static void click_control(Chooser *x, qlong row) {
        // Takes an index from 0 and adds 1 to make the row reference.
        object_method(x, gensym("click"), gensym("list"), reinterpret_cast<t_rowref>(intptr_t(row + 1)),
                      14.0, 10.0);
    }
    // Returns the record and leaves it empty, so each check sees only what came after the one
    // before.
    std::vector<std::string> heard() { return std::exchange(*player->heard, {}); }

    Player *player = nullptr;
};

TEST_F(ChooserPreview, ConnectingThePreviewOutletLinksThePlayer) {
    Chooser *x = previewing();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->player, &player->ob);
    EXPECT_EQ(x->playerkind, 3);
    EXPECT_STREQ(x->loadmessage->name, "open");
    symbol *space = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&space, &name, player), 0) << "registered to be listened to";
    // The box binds itself to the symbol just for the exchange; left bound, it could be linked to
    // a player that answers some other caller.
    EXPECT_EQ(gensym("__controller__")->thing, nullptr) << "bound only while the player answers";
}

TEST_F(ChooserPreview, ClicksOnTheControlPlayPauseAndSwitchRows) {
    Chooser *x = previewing();
    ASSERT_NE(x, nullptr);
    click_control(x, 0);
    // Starting a row takes three messages in this order: load the file, set looping, then start.
    EXPECT_EQ(heard(), (std::vector<std::string>{"open one.aif", "loop 0", "toggleplay"}));
    EXPECT_EQ(x->previewrow, 0);
    EXPECT_EQ(x->playing, 1);
    // Puts the position partway through the file. The next two clicks pause and resume, each with
    // a single "toggleplay" and no new "open", which would load the file afresh.
    x->progress = 0.25;
    click_control(x, 0);
    EXPECT_EQ(heard(), std::vector<std::string>{"toggleplay"}) << "pause";
    click_control(x, 0);
    EXPECT_EQ(heard(), std::vector<std::string>{"toggleplay"}) << "resume";
    // The first "toggleplay" stops the row that is playing; the other three messages start the new
    // one.
    click_control(x, 1);
    EXPECT_EQ(heard(), (std::vector<std::string>{"toggleplay", "open two.aif", "loop 0", "toggleplay"}))
        << "the first row stopped, the second played";
    EXPECT_EQ(x->previewrow, 1);
    // At 40 the click lies to the right of the control, which ends at 24.
    object_method(x, gensym("click"), gensym("list"), reinterpret_cast<t_rowref>(intptr_t(1)), 40.0, 10.0);
    EXPECT_TRUE(heard().empty()) << "outside the control";
    object_attr_setlong(x, gensym("preview"), 0);
    click_control(x, 0);
    EXPECT_TRUE(heard().empty()) << "with the preview off a click only selects";
}

TEST_F(ChooserPreview, TheReportedStateAndUnlinking) {
    Chooser *x = previewing();
    ASSERT_NE(x, nullptr);
    object_method(x, gensym("play"), qlong(1));
    heard();
    player->state = 0;
    player->position = 0.5;
    // The notification carries no values. It prompts the box to ask the player for its state, and
    // the 0 and 0.5 set above come back that way.
    object_notify(player, gensym("update"), nullptr);
    EXPECT_EQ(x->playing, 0);
    EXPECT_DOUBLE_EQ(x->progress, 0.5);
    // There are two items, so 7 names none and the preview row becomes -1. Nothing needs stopping,
    // as the player has already reported that it is not playing, and so it hears nothing.
    object_method(x, gensym("play"), qlong(7));
    EXPECT_EQ(x->previewrow, -1) << "a row without an item";
    EXPECT_TRUE(heard().empty());
    connect(x, 0);
    EXPECT_EQ(x->player, nullptr);
    click_control(x, 0);
    EXPECT_TRUE(heard().empty()) << "no player: clicks no longer play";
    connect(x, 1);
    ASSERT_EQ(x->player, &player->ob);
    // Freed while still linked, without a disconnect first: the box has to drop its pointer
    // because it listens to the player.
    object_free(player);
    player = nullptr;
    EXPECT_EQ(x->player, nullptr) << "the player's going unlinks it";
    run_deferred();
}

TEST_F(ChooserPreview, RowsDragOutByTheirFileKind) {
    if (!fileformat_suffixtotype(gensym(".qcx")))
        fileformat_add(gensym(".qcx"), gensym("QCXf"), 0, gensym("Chooser Test"), gensym(""));
    // Ties the suffix and the type to a kind of the test's own, whose name then appears as the
    // drag role.
    filekind_add(gensym("choosertestkind"), gensym(".qcx"), gensym("QCXf"));
    qor::test::TempFolder dir("qor_chooser_drag");
    dir.put("a.qcx", "x");
    Chooser *x = chooser("@prefix_mode 2");
    ASSERT_NE(x, nullptr);
    // The second item has a suffix that belongs to no kind, so its row gives no drag object.
    set_items(x, "a.qcx , b.nokindatall");
    auto rowobject = [x](intptr_t row) {
        return static_cast<object *>(object_method(x, gensym("getrowobject"), reinterpret_cast<t_rowref>(row)));
    };
    EXPECT_EQ(rowobject(2), nullptr) << "a row of no kind cannot be dragged";
    // Row 5 lies past the two items and also gives null.
    EXPECT_EQ(rowobject(5), nullptr);
    object *drag = rowobject(1);
    ASSERT_NE(drag, nullptr);
    EXPECT_STREQ(object_attr_getsym(drag, gensym("dragrole"))->name, "choosertestkind");
    symbol *name = nullptr;
    object_method(drag, gensym("getname"), &name);
    EXPECT_STREQ(name->name, "a.qcx");
    object_attr_setsym(x, gensym("prefix"), gensym(dir.dir.c_str()));
    char full[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_topathname(x->prefixpath, "a.qcx", full), 0);
    // The name is worked out each time it is asked for, not stored when the drag object was made.
    // The same object therefore follows the new prefix here, and the emptied list further down.
    object_method(drag, gensym("getname"), &name);
    EXPECT_STREQ(name->name, full) << "the full path whatever the prefix mode";
    send(&x->b.b_ob, "clear");
    object_method(drag, gensym("getname"), &name);
    EXPECT_STREQ(name->name, "") << "the item has gone";
    // The drag object belongs to the caller, which has to free it.
    object_free(drag);
}

} // namespace
