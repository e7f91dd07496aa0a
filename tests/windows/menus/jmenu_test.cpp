// The command model: shortcut texts, item ids, what a chosen id sends to
// which receiver (toggle, inverse, enumerated), enable and check states
// carried to items, listing an enumerating command again, and clearing.
#include "windows/menus/jmenu.h"

#include "core/classes/class_record.h"
#include "support/atom_builders.h"
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::S;

// Records each message as "selector atom atom ...", with the event
// context it arrived in.
struct Recorder {
    // Stands first so that the address of a Recorder is also the address of its object, which is
    // what object_alloc returns and target->thing holds.
    object ob;
    // Pointers to vectors owned by the test: object_alloc hands out raw memory in which no C++
    // constructor has run, so a vector held by value would not be usable.
    std::vector<std::string> *heard;
    // Gets an entry for each message taken by recorder_anything, -1 when there was no event
    // context. Listing adds nothing here, so once "list" has been heard the two vectors no longer
    // match by position.
    std::vector<qlong> *kinds;
};

// Longs and symbols are all these tests compare; an atom of another type shows as "?" and so makes
// the comparison fail visibly.
std::string text_of(const atom &a) {
    switch (atom_gettype(&a)) {
    case ATOM_LONG:
        return std::to_string(atom_getlong(&a));
    case ATOM_SYM:
        return atom_getsym(&a)->name;
    default:
        return "?";
    }
}

// Registered under "anything", so it takes whatever selector a command sends. A toggle named t
// sent with the long 1 is kept as "t 1", and a message without atoms as the bare selector.
void *recorder_anything(Recorder *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + text_of(argv[i]);
    x->heard->push_back(line);
    // Read while the message is being handled, since the context belongs to the delivery and could
    // not be asked for once jmenu_process has returned.
    eventcontext *c = eventcontext_get();
    x->kinds->push_back(c ? c->kind : -1);
    return nullptr;
}

// Enumerates three items into whatever menu asks.
void recorder_list(Recorder *x, t_jmenu *menu, t_jcommand *command) {
    // Noted before the items are added, so a test with an enumerating command finds "list" ahead
    // of the messages its items send.
    x->heard->push_back("list");
    for (const char *text : {"one", "two", "three"})
        jmenu_addenum(menu, command, text);
}

// The class is made once, on the first call, and then shared by every recorder. That first call
// comes from SetUp, after boot().
qorclass *recorder_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("jmenu_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, qor::as_method(recorder_anything), "anything", ATOM_GIMME, 0);
        // Takes a menu and a command as plain pointers rather than atoms, hence ATOM_CANT; the
        // parameters of recorder_list have to match what the menu code passes.
        class_addmethod(k, qor::as_method(recorder_list), "listthree", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// Binds a recorder to a symbol of its own for each test. Commands made by command() name that
// symbol as their target, so whatever jmenu_process sends ends up in heard and kinds.
class JMenu : public ::testing::Test {
protected:
    // The vectors are attached before the symbol is bound, so no message can reach a recorder
    // whose pointers are still unset.
    void SetUp() override {
        qor::test::boot();
        jmenu_init();
        x = static_cast<Recorder *>(object_alloc(recorder_class()));
        x->heard = &heard;
        x->kinds = &kinds;
        target = unique("receiver");
        target->thing = &x->ob;
    }
    // The symbol is unbound before the recorder is freed, because the commands outlive the test
    // and still name it; otherwise a later lookup would find a dead object.
    void TearDown() override {
        target->thing = nullptr;
        object_free(&x->ob);
    }

    // Names no other test uses: the model lives for the process.
    symbol *unique(const char *stem) {
        // Static because gtest builds a new fixture for each test: a plain member would start at 0
        // again and hand out names already used.
        static int n = 0;
        return gensym((std::string("jmenu_test_") + stem + std::to_string(++n)).c_str());
    }

    // A non-empty enummsg also makes the recorder the object asked to list the items; left empty,
    // the command is an ordinary one with an item of its own.
    t_jcommand *command(symbol *name, qlong flags = 0, const char *invmsg = "",
                        const char *invlabel = "", const char *enummsg = "") {
        return jcommand_new(name, gensym("Label"), target, enummsg[0] ? target : gensym(""),
                            gensym(enummsg), gensym(invmsg), gensym(invlabel), gensym(""), flags,
                            gensym(""), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    t_jmenu *menu() { return jmenu_new(unique("menu"), gensym("Menu"), nullptr, nullptr, 0, 0, nullptr); }

    // Allocated in SetUp and freed in TearDown, while the vectors it writes to belong to the
    // fixture.
    Recorder *x = nullptr;
    symbol *target = nullptr;
    std::vector<std::string> heard;
    std::vector<qlong> kinds;
};

TEST(JMenuShortcut, TextsGiveKeyKindAndModifiers) {
    // In the rows, kind 2 is a function key, 1 any other key and 0 no shortcut. Modifiers add up:
    // shift is 1, alt or opt 2, ctrl 4, so "ctrl shift S" gives 5 and "opt ctrl ," gives 6.
    struct Case {
        const char *text;
        int kind;
        qlong key;
        int fkey, modifiers, vkey;
    } cases[] = {
        {"F12", 2, 16, 12, 0, 0},
        {"shift F3", 2, 16, 3, 1, 0},
        {"F0", 0, 0, 0, 0, 0},
        {"Fx", 0, 0, 0, 0, 0},
        {"shift del", 1, 9, 0, 1, 23},
        {"ctrl shift S", 1, 'S', 0, 5, 0},
        {"alt K", 1, 'K', 0, 2, 0},
        {"opt ctrl ,", 1, ',', 0, 6, 0},
        {"F", 1, 'F', 0, 0, 0}, // a lone F is the key F
    };
    for (const Case &c : cases) {
        // A new record for each text, with all five fields compared, so a text that gives no
        // shortcut has to yield zeros throughout.
        t_jshortcut s;
        jmenu_parseshortcut(c.text, &s);
        EXPECT_EQ(s.kind, c.kind) << c.text;
        EXPECT_EQ(s.key, c.key) << c.text;
        EXPECT_EQ(s.fkey, c.fkey) << c.text;
        EXPECT_EQ(s.modifiers, c.modifiers) << c.text;
        EXPECT_EQ(s.vkey, c.vkey) << c.text;
    }
}

TEST_F(JMenu, ItemsGetFreshIdsExceptTheToolkitsEditingCommands) {
    t_jmenu *m = menu();
    t_jmenuitem *a = jmenu_add(m, command(unique("a")));
    t_jmenuitem *b = jmenu_add(m, command(unique("b")));
    ASSERT_TRUE(a && b);
    // Only a lower bound, as tests run earlier in the process may already have taken ids; the step
    // of one to the next item is exact.
    EXPECT_GT(a->i_id, 4352);
    EXPECT_EQ(b->i_id, a->i_id + 1);
    EXPECT_EQ(b->i_index, 2);

    using namespace juce::StandardApplicationCommandIDs;
    const struct {
        const char *name;
        qlong id;
    } standard[] = {{"cut", cut}, {"copy", copy},   {"paste", paste},
                    {"selectall", selectAll}, {"undo", undo}, {"redo", redo}};
    for (const auto &s : standard) {
        t_jcommand *c = jcommand_new(gensym(s.name), gensym(s.name), target, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr);
        t_jmenuitem *first = jmenu_add(m, c);
        // The same command in a second menu: an ordinary command would get a new id here, an
        // editing command keeps its fixed one.
        t_jmenuitem *second = jmenu_add(menu(), c);
        EXPECT_EQ(first->i_id, s.id) << s.name;
        EXPECT_EQ(second->i_id, s.id) << s.name << ": two items share the id";
    }
}

TEST(JMenuCommandIds, EditCommandsHaveTheToolkitsNumbersOthersZero) {
    // The numbers are written out instead of taken from the library's constants, so a change on
    // either side shows. Names match by exact case: "Cut" and "selectAll" give 0 where "cut" and
    // "selectall" have numbers.
    const struct {
        const char *name;
        qlong id;
    } rows[] = {{"cut", 4099},  {"copy", 4100}, {"paste", 4101}, {"selectall", 4102},
                {"undo", 4104}, {"redo", 4105}, {"clear", 0},    {"Cut", 0},
                {"selectAll", 0}, {"", 0}};
    for (const auto &row : rows)
        EXPECT_EQ(jmenu_jucecommandid(gensym(row.name)), row.id) << row.name;
    EXPECT_EQ(jmenu_jucecommandid(nullptr), 0);
}

TEST_F(JMenu, ProcessSendsTheMessageInAUserInterfaceContext) {
    symbol *name = unique("plain");
    t_jcommand *c = command(name);
    t_jmenuitem *item = jmenu_add(menu(), c);
    ASSERT_EQ(jmenu_process(item->i_id, nullptr), 0);
    // Asserted rather than expected, since the next lines index into the vectors.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], std::string(name->name) + " " + std::to_string(item->i_id));
    EXPECT_EQ(kinds[0], EVENTCONTEXT_UI);
    EXPECT_EQ(jmenu_gettargetwind(), nullptr) << "cleared after the command";
}

TEST_F(JMenu, ProcessWithoutCommandOrReceiverSendsNothing) {
    // No item or command has this id, so the call fails before any receiver is looked for; the
    // cases below do find their command but no object to send to.
    EXPECT_EQ(jmenu_process(-77, nullptr), -1);
    t_jcommand *c = jcommand_new(unique("lonely"), nullptr, unique("unbound"), nullptr, nullptr,
                                 nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    t_jmenuitem *item = jmenu_add(menu(), c);
    EXPECT_EQ(jmenu_process(item->i_id, nullptr), -1);
    // "window" with no window has no receiver either.
    c->c_target = gensym("window");
    EXPECT_EQ(jmenu_process(item->i_id, nullptr), -1);
    EXPECT_TRUE(heard.empty());
}

TEST_F(JMenu, ToggleSendsTheOppositeOfTheCheckMarkAndMarksOptions) {
    // The object bound to "qor" is shared by the whole process, so it is put back at the end. The
    // checks in this test are all EXPECT, which lets a failing one still reach that clean-up.
    object *saved = gensym("qor")->thing;
    Recorder *app = static_cast<Recorder *>(object_alloc(recorder_class()));
    std::vector<std::string> app_heard;
    std::vector<qlong> app_kinds;
    app->heard = &app_heard;
    app->kinds = &app_kinds;
    gensym("qor")->thing = &app->ob;

    symbol *name = unique("toggle");
    t_jcommand *toggle = command(name, JCOMMAND_TOGGLE);
    t_jmenuitem *item = jmenu_add(menu(), toggle);
    jmenu_process(item->i_id, nullptr);
    // Between the two runs the state is set by hand. The unchecked item sends 1, the checked one
    // 0, and each run also tells the application "optionsdirty" once.
    jmenu_command_setstate(name, 1);
    jmenu_process(item->i_id, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{std::string(name->name) + " 1",
                                               std::string(name->name) + " 0"}));
    EXPECT_EQ(app_heard, (std::vector<std::string>{"optionsdirty", "optionsdirty"}));

    app_heard.clear();
    heard.clear();
    symbol *quiet = unique("quiet");
    t_jmenuitem *q = jmenu_add(menu(), command(quiet, JCOMMAND_TOGGLE | JCOMMAND_NOOPTIONSDIRTY));
    jmenu_process(q->i_id, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{std::string(quiet->name) + " 1"}));
    EXPECT_TRUE(app_heard.empty());

    // Put back before the recorder is freed, so that "qor" never leads to a dead object.
    gensym("qor")->thing = saved;
    object_free(&app->ob);
}

TEST_F(JMenu, AnItemShowingTheInverseLabelSendsTheInverseMessage) {
    symbol *name = unique("show");
    t_jcommand *c = command(name, 0, "hide", "Hide");
    t_jmenuitem *item = jmenu_add(menu(), c);
    jmenu_process(item->i_id, nullptr);
    // Only the item's text is changed, not the command, so it is what the item shows that selects
    // the message. gensym returns the same symbol for equal text, so this is the very symbol the
    // command holds as its inverse label.
    item->i_text = gensym("Hide");
    jmenu_process(item->i_id, nullptr);
    ASSERT_EQ(heard.size(), 2u);
    // Cut at the first space, which leaves the selector without its atoms.
    EXPECT_EQ(heard[0].substr(0, heard[0].find(' ')), name->name);
    EXPECT_EQ(heard[1], "hide " + std::to_string(item->i_id));
}

TEST_F(JMenu, EnumeratingCommandsListOnAddAndAgainOnInvalidate) {
    symbol *name = unique("listed");
    t_jcommand *c = command(name, 0, "", "", "listthree");
    t_jmenu *m = menu();
    // The recorder's three items go into the menu instead, so there is no single item to return
    // and callers have to expect null here.
    EXPECT_EQ(jmenu_add(m, c), nullptr) << "no item of its own";
    ASSERT_EQ(linklist_getsize(m->m_items), 3);
    auto *two = static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, 1));
    // Copied because invalidating frees the listed items: after that call "two" must not be
    // touched, and only its number can still be asked about.
    const qlong old_id = two->i_id;
    two->i_value = 42;
    jmenu_process(old_id, nullptr);
    // An enumerated item sends its text, its id and its value after the command's name. The last
    // entry is read because the first one heard is "list".
    EXPECT_EQ(heard.back(), std::string(name->name) + " two " + std::to_string(old_id) + " 42");

    jmenu_command_invalidate(name, nullptr, nullptr);
    ASSERT_EQ(linklist_getsize(m->m_items), 3) << "the old items went";
    auto *again = static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, 1));
    EXPECT_NE(again->i_id, old_id) << "ids are never reused";
    EXPECT_EQ(jmenuitem_fromid(old_id), nullptr);
    EXPECT_EQ(jmenu_process(old_id, nullptr), -1) << "a stale id runs nothing";
    // Ids move on but positions do not: the new "two" is again second in its menu.
    EXPECT_EQ(again->i_index, 2);
}

TEST_F(JMenu, StatesReachEveryItemOfTheCommand) {
    symbol *name = unique("stated");
    t_jcommand *c = command(name, JCOMMAND_CHECKED);
    // A value no state has, so the checks can tell a written answer from an untouched variable.
    qlong state = -5;
    EXPECT_EQ(jmenu_command_getstate(name, &state), 0);
    EXPECT_EQ(state, 1) << "flag 0x10 checks it at creation";
    t_jmenuitem *a = jmenu_add(menu(), c);
    t_jmenuitem *b = jmenu_add(menu(), c);
    EXPECT_TRUE(a->i_checked && b->i_checked);
    EXPECT_EQ(jmenu_command_setstate(name, 0), 0);
    EXPECT_FALSE(a->i_checked || b->i_checked);
    EXPECT_EQ(jmenu_command_getstate(name, &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(jmenu_command_enable(name, 0), 0);
    EXPECT_FALSE(a->i_enabled || b->i_enabled);

    symbol *unknown = unique("unknown");
    EXPECT_EQ(jmenu_command_setstate(unknown, 1), -1);
    EXPECT_EQ(jmenu_command_enable(unknown, 1), -1);
    state = -5;
    EXPECT_EQ(jmenu_command_getstate(unknown, &state), -1);
    EXPECT_EQ(state, -5) << "nothing is written for an unknown command";
    EXPECT_EQ(jmenu_command_getstate(name, nullptr), -1);

    // Goes by the target symbol instead of a command name. The symbol belongs to this test alone,
    // so no other test's commands are switched on.
    jmenu_command_enableall_fortarget(target, 1);
    EXPECT_TRUE(a->i_enabled && b->i_enabled);
}

TEST_F(JMenu, ALaterCommandOfTheSameNameWins) {
    symbol *name = unique("twice");
    t_jcommand *first = command(name);
    t_jcommand *second = command(name);
    EXPECT_NE(first, second);
    // Both records exist, but the name leads to the newer one, so code that looks a command up
    // again may get a different record than before.
    EXPECT_EQ(jcommand_lookup(name), &second->c_ob);
}

TEST_F(JMenu, FixedIdsAreRefusedWhenTakenOrUnknown) {
    symbol *a = unique("fixa");
    symbol *b = unique("fixb");
    // Neither command is added to a menu, so whatever runs below is found through the fixed id
    // alone.
    command(a);
    command(b);
    const qlong id = 0x7a7a7a7a; // a four-character code, as fixed ids are
    EXPECT_EQ(jmenu_command_setid(a, id), 0);
    EXPECT_EQ(jmenu_command_setid(b, id), -1);
    // The id asked for here is a free one, so the refusal comes from the unknown name and not from
    // a clash as in the line above.
    EXPECT_EQ(jmenu_command_setid(unique("nobody"), id + 1), -1);
    EXPECT_EQ(jcommand_fromid(id), reinterpret_cast<t_jcommand *>(jcommand_lookup(a)));
    jmenu_process(id, nullptr);
    ASSERT_EQ(heard.size(), 1u) << "a fixed id runs without an item";
    EXPECT_EQ(heard[0], std::string(a->name) + " " + std::to_string(id));
}

// Other tests of this binary keep no records across tests, so the model
// may be emptied here.
TEST_F(JMenu, ClearingFreesEveryRecordAndStartsTheIdsAgain) {
    symbol *name = unique("cleared");
    t_jmenu *m = menu();
    // The name and, below, the id are kept outside the records, since clearing frees the menu and
    // its items and leaves m and item dangling.
    symbol *menu_name = m->m_name;
    command(name);
    t_jmenuitem *item = jmenu_add(m, command(name)); // the first is replaced, and kept
    ASSERT_TRUE(item);
    const qlong id = item->i_id;
    jmenu_addseparator(m);
    // A menu filled by listing is there as well, so clearing also has to cope with items that came
    // from jmenu_addenum.
    jmenu_add(menu(), command(unique("enum"), 0, "", "", "listthree"));

    jmenu_clear();
    EXPECT_EQ(jcommand_lookup(name), nullptr);
    EXPECT_EQ(jmenu_lookup(menu_name), nullptr);
    EXPECT_EQ(jcommand_fromid(id), nullptr);
    EXPECT_EQ(jmenuitem_fromid(id), nullptr);

    // Adding after the clear shows that the emptied model can be used at once, without another
    // jmenu_init.
    t_jmenuitem *again = jmenu_add(menu(), command(name));
    ASSERT_TRUE(again);
    // Exact here, unlike the lower bound used for fresh ids earlier: after clearing, the first id
    // given is 4352 + 1 whatever ran before.
    EXPECT_EQ(again->i_id, 4353) << "ids start again";
    EXPECT_EQ(jcommand_lookup(name), &again->i_command->c_ob);
}

} // namespace
