// The application's menu commands: start-up with and without the
// interfaces folder, the enable rule of "updatecommand", the colour and
// window listings, choosing a window, key commands, graphics engines,
// snap to grid, the overdrive command and the documentation pages.
#include "tests/runtime/application/application_fixture.h"

#include "core/legacy/legacy_keystate.h"
#include "runtime/application/application_overdrive.h"
#include "runtime/application/interface/interface.h"
#include "runtime/application/interface/interface_hooks.h"
#include "runtime/startup/startup_hooks.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/jwind.h"
#include "support/window_owner.h"
#include "qor/atomarray.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <string>

namespace {

using namespace qor::test;

// Starts each test with the menu model and window class ready and no window open, so listings hold
// just the windows a test makes. Helpers build commands and menus and read back what the
// application did to them.
class Interface : public ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        jmenu_init();
        jwind_initclass();
        jwind_closeall();
    }
    void TearDown() override { jwind_closeall(); }

    // Symbols and the commands registered under them outlive a test, so each call makes a new
    // name. The counter is shared by all stems: "menu" and then "window" give "iface_test_menu1"
    // and "iface_test_window2" on a first run.
    symbol *unique(const char *stem) {
        static int n = 0;
        return gensym((std::string("iface_test_") + stem + std::to_string(++n)).c_str());
    }

    // Makes a command aimed at the application under its own name. With a second argument the
    // application is also asked to list the command's items through that message; without one it
    // is an ordinary command.
    t_jcommand *command(symbol *name, const char *enummsg = "") {
        return jcommand_new(name, name, gensym("qor"), gensym(enummsg[0] ? "qor" : ""),
                            gensym(enummsg), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    t_jmenu *menu(symbol *name = nullptr) {
        return jmenu_new(name ? name : unique("menu"), gensym("Menu"), nullptr, nullptr, 0, 0,
                         nullptr);
    }

    // A command's check state; -99 when the model has no such command.
    static qlong checkmark(symbol *name) {
        qlong state = -99;
        return jmenu_command_getstate(name, &state) == 0 ? state : -99;
    }

    // The method's answer comes back in a pointer-sized result, so it is cast to a number. This is
    // how -1, meaning no opinion, can be told from 0 and 1.
    qlong update(t_jcommand *c) {
        return reinterpret_cast<qlong>(object_method(app, gensym("updatecommand"), c));
    }

    static std::vector<std::string> texts(t_jmenu *m) {
        std::vector<std::string> out;
        for (qlong i = 0; i < linklist_getsize(m->m_items); ++i)
            out.push_back(static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, i))->i_text->name);
        return out;
    }
};

TEST_F(Interface, UpdateCommandAnswersThePartsRules) {
    t_jcommand *resume = command(gensym("resume"));
    t_jcommand *stop = command(gensym("stopscheduler"));
    // A global that the whole program shares, so it is put back at the end of this part.
    const int32_t saved = g_qor_ouchstop;
    g_qor_ouchstop = 0;
    EXPECT_EQ(update(resume), 0) << "resume only while stopped";
    EXPECT_NE(update(stop), 0);
    g_qor_ouchstop = 1;
    EXPECT_NE(update(resume), 0);
    EXPECT_EQ(update(stop), 0) << "already stopped";
    g_qor_ouchstop = 0;

    // Scheduler stopping turned off by preference: never offered.
    const bool had = object_attr_get(app, gensym("disableschedstop")) != nullptr;
    // The attribute may not exist yet. It is then added for this check and deleted afterwards, so
    // that later tests do not find scheduler stopping turned off.
    if (!had)
        object_addattr_format(app, gensym("disableschedstop"), gensym("long"), 0, "l", qlong(1));
    else
        object_attr_setlong(app, gensym("disableschedstop"), 1);
    // The scheduler is running here, so by the rule above stopping would be offered; the 0 comes
    // from the attribute alone.
    EXPECT_EQ(update(stop), 0);
    if (!had)
        object_deleteattr(app, gensym("disableschedstop"));
    else
        object_attr_setlong(app, gensym("disableschedstop"), 0);
    g_qor_ouchstop = saved;

    // Commands whose answer is expected without the test setting any state for them first.
    const struct {
        const char *name;
        qlong answer;
    } fixed[] = {{"newproj", 1},   {"removeallwiretaps", 0}, {"tracestep", 0},
                 {"traceabort", 0}, {"tracepause", 0},       {"reference", 1}};
    for (const auto &f : fixed)
        EXPECT_EQ(update(command(gensym(f.name))), f.answer) << f.name;
}

TEST_F(Interface, ACommandNamedLikeALongAttributeShowsItAsItsCheckMark) {
    // "locked" is a long attribute of the application object, 1 at start.
    t_jcommand *locked = command(gensym("locked"));
    // Cleared first, so the 1 found below must have been put there by the update.
    jmenu_command_setstate(gensym("locked"), 0);
    EXPECT_EQ(update(locked), -1) << "no opinion on enabling";
    EXPECT_EQ(checkmark(gensym("locked")), 1);

    // A symbol attribute or no attribute leaves the check mark alone.
    for (const char *name : {"qorurlproxy", "iface_test_no_such_attribute"}) {
        command(gensym(name));
        // 7 is neither on nor off, so any write to the check mark would show.
        jmenu_command_setstate(gensym(name), 7);
        EXPECT_EQ(update(reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym(name)))), -1);
        EXPECT_EQ(checkmark(gensym(name)), 7) << name;
    }
}

TEST_F(Interface, ColoursListSeventeenEmptyItems) {
    t_jmenu *m = menu();
    t_jcommand *c = command(unique("colors"), "listcolors");
    // Adding the command is enough to run its listing, which puts the items into the menu.
    jmenu_add(m, c);
    EXPECT_EQ(texts(m), std::vector<std::string>(17, ""));
}

TEST_F(Interface, WindowListShowsVisibleListedWindowsSortedByTitle) {
    owned_window("beta");
    // A window without a title is listed as "<untitled>". It sorts first because "<" comes before
    // the letters.
    owned_window("");
    // A hidden window with the same title as the visible one made below. The list must show
    // "alpha" once, and the last check makes sure that it stands for the visible window.
    owner_of(owned_window("alpha"))->visible = 0;
    owner_of(owned_window("gamma"))->listwindow = 0;
    t_jwind *alpha = owned_window("alpha");
    t_jmenu *m = menu();
    t_jcommand *c = command(unique("window"), "listwindows");
    jmenu_add(m, c);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"<untitled>", "alpha", "beta"}));

    // Listing again replaces the items, and each keeps its window.
    jmenu_command_invalidate(c->c_name, nullptr, nullptr);
    // Three again, not six: the old items are taken out before the new ones go in.
    ASSERT_EQ(texts(m).size(), 3u);
    auto *item = static_cast<t_jmenuitem *>(linklist_getindex(m->m_items, 1));
    EXPECT_EQ(item->i_data, &alpha->w_ob);
}

// A window that records what it is asked, and a menu bar that records
// the index it is told.
struct Probe {
    // The object header has to stay first, because pointers to it are cast to Probe and back. The
    // vector belongs to the test, which sets the pointer after object_alloc and must keep the
    // vector alive as long as the probe.
    object ob;
    std::vector<std::string> *heard;
};

// Answers with the probe itself, so the messages that follow for the window arrive in the same
// record.
void *probe_getwind(Probe *x) {
    x->heard->push_back("getwind");
    return x;
}
// Writes the selector and its arguments as one line, for example "windowmenuindex 2".
void probe_say(Probe *x, symbol *s, qlong argc, atom *argv) {
    std::string line = s->name;
    for (qlong i = 0; i < argc; ++i)
        line += " " + atom_text(argv[i]);
    x->heard->push_back(line);
}
void probe_movetomainscreen(Probe *x) { x->heard->push_back("movetomainscreen"); }
object *g_updated_owner = nullptr;
// Compares the menu it is given with itself, so a call that passed some other menu would be
// recorded with a different text. The owner goes into a global, where the test reads it after each
// call.
void probe_update(Probe *x, object *menu, object *owner) {
    g_updated_owner = owner;
    x->heard->push_back(menu == &x->ob ? "update" : "update of another menu");
}
void probe_bringtofront(Probe *x) { x->heard->push_back("bringtofront"); }

// Builds the class at the first call and returns the same one afterwards. The methods marked
// ATOM_CANT take or return raw pointers, so they are not reachable by typed messages.
qorclass *probe_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("interface_test_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, qor::as_method(probe_getwind), "getwind", ATOM_CANT, 0);
        class_addmethod(k, qor::as_method(probe_movetomainscreen), "movetomainscreen", 0);
        class_addmethod(k, qor::as_method(probe_bringtofront), "bringtofront", 0);
        class_addmethod(k, qor::as_method(probe_say), "windowmenuindex", ATOM_GIMME, 0);
        class_addmethod(k, qor::as_method(probe_update), "update", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

TEST_F(Interface, ChoosingAWindowWithOptionMovesItToTheMainScreenFirst) {
    std::vector<std::string> heard, bar_heard;
    auto *window = static_cast<Probe *>(object_alloc(probe_class()));
    window->heard = &heard;
    auto *bar = static_cast<Probe *>(object_alloc(probe_class()));
    bar->heard = &bar_heard;
    // The menu bar is looked up through this symbol, so binding the probe here lets it hear the
    // index.
    gensym("menubar")->thing = &bar->ob;

    t_jmenu *m = menu();
    t_jcommand *c = command(unique("window"));
    // The separator takes the first place, which makes the window's item number 2. The index told
    // to the menu bar counts separators and starts at 1.
    jmenu_addseparator(m);
    t_jmenuitem *item = nullptr;
    const qlong id = jmenu_addenum2(m, c, "probe", &item);
    // The item's data is what links the chosen id to a window; the title plays no part in finding
    // it.
    item->i_data = &window->ob;

    for (bool option : {false, true}) {
        heard.clear();
        bar_heard.clear();
        // An empty source reports no key as held. In the second round only the option key is
        // reported as down.
        qor::KeyStateSource keys{};
        if (option)
            keys.keydown = [](qlong key) { return key == qor::KEY_OPTION; };
        qor::KeyStateSource saved = qor::keystate_setsource(keys);
        atom chosen[] = {S("probe"), L(id)};
        atom answer = {};
        object_method_typed(app, gensym("window"), 2, chosen, &answer);
        // Put back right after the message, so that the comparisons and later tests do not run
        // with the option key held.
        qor::keystate_setsource(saved);
        const std::vector<std::string> expected =
            option ? std::vector<std::string>{"getwind", "movetomainscreen", "bringtofront"}
                   : std::vector<std::string>{"getwind", "bringtofront"};
        EXPECT_EQ(heard, expected) << "option " << option;
        EXPECT_EQ(bar_heard, std::vector<std::string>{"windowmenuindex 2"}) << "after the separator";
    }

    heard.clear();
    atom textonly[] = {S("probe")};
    atom answer = {};
    object_method_typed(app, gensym("window"), 1, textonly, &answer);
    EXPECT_TRUE(heard.empty()) << "no id, nothing chosen";

    // Unbound before the probe is freed, or the symbol would go on pointing at a dead object.
    gensym("menubar")->thing = nullptr;
    object_free(&window->ob);
    object_free(&bar->ob);
}

// A start-up file or a message box sends "window" as message text, which
// reaches the same choice as the menu model does.
TEST_F(Interface, WindowChosenByMessageTextAsByTheMenu) {
    std::vector<std::string> heard;
    auto *window = static_cast<Probe *>(object_alloc(probe_class()));
    window->heard = &heard;
    t_jmenu *m = menu();
    t_jcommand *c = command(unique("window"));
    t_jmenuitem *item = nullptr;
    const qlong id = jmenu_addenum2(m, c, "probe", &item);
    item->i_data = &window->ob;
    // The two subwindow messages must make the same choice as "window". No menu bar is bound here,
    // so the test checks just the messages to the window.
    for (const char *selector : {"window", "subwindow", "subwindow2"}) {
        heard.clear();
        send(selector, {S("probe"), L(id)});
        EXPECT_EQ(heard, (std::vector<std::string>{"getwind", "bringtofront"})) << selector;
    }
    heard.clear();
    // Neither message carries a number as its second atom, so no window can be found and nothing
    // is sent.
    send("window", {S("probe")});
    send("window", {S("probe"), S("not an id")});
    EXPECT_TRUE(heard.empty());
    object_free(&window->ob);
}

TEST_F(Interface, KeyCommandsAreDefinedKeyFirstAndLookedUpContextFirst) {
    // The definition names the key first and then the context, while the lookup array below has
    // the context first.
    send("definecommand", {S("n"), S("patcher"), S("insertobj"), S("newobj")});
    atom found = {};
    atom lookup[] = {S("patcher"), S("n")};
    ASSERT_EQ(object_method_typed(app, gensym("lookupcommand"), 2, lookup, &found), 0);
    ASSERT_EQ(atom_gettype(&found), ATOM_OBJ);
    auto *record = static_cast<atomarray *>(atom_getobj(&found));
    qlong count = 0;
    atom *atoms = nullptr;
    atomarray_getatoms(record, &count, &atoms);
    // The record holds the number of arguments after the action, a number that is 0 here, the
    // action and then its arguments. With "newobj" as the one argument that makes four atoms.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(atom_getlong(atoms + 0), 1) << "one argument after the action";
    EXPECT_EQ(atom_getlong(atoms + 1), 0);
    EXPECT_EQ(atom_getsym(atoms + 2), gensym("insertobj"));
    EXPECT_EQ(atom_getsym(atoms + 3), gensym("newobj"));
    // The reverse direction: from the class that an insert command makes to the key that makes it.
    EXPECT_EQ(interface_lookupinsertobj(gensym("newobj")), gensym("n"));

    atom swapped[] = {S("n"), S("patcher")};
    atom none = {};
    object_method_typed(app, gensym("lookupcommand"), 2, swapped, &none);
    EXPECT_EQ(atom_getsym(&none), gensym("")) << "key first finds nothing";

    // Instructions belong to the record; without one, or with too few
    // atoms, the answer is the empty symbol.
    send("definecommandinstructions", {S("patcher"), S("n"), S("Make an object")});
    atom text = {};
    object_method_typed(app, gensym("lookupcommandinstructions"), 2, lookup, &text);
    EXPECT_EQ(atom_getsym(&text), gensym("Make an object"));
    atom one[] = {S("patcher")};
    // The variable still holds the text of the successful lookup, so the empty symbol shows that
    // the answer was written anew.
    object_method_typed(app, gensym("lookupcommandinstructions"), 1, one, &text);
    EXPECT_EQ(atom_getsym(&text), gensym(""));
}

// "shortcut" keeps its key atom and the rest as the command's text, in
// order of arrival; a message without a key adds nothing and says so.
TEST_F(Interface, ShortcutEntriesKeepTheKeyAndTheRestAsText) {
    // The entries live outside the fixture, so they are cleared before the test and again at its
    // end.
    qor::shortcut_clear();
    PostCapture posts;
    send("shortcut", {S("n"), S("new"), S("object"), L(3)});
    send("shortcut", {L(7)});
    send("shortcut");
    const auto &entries = qor::shortcut_entries();
    // Three messages were sent and two entries kept; the one without atoms was dropped.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(atom_getsym(&entries[0].key), gensym("n"));
    EXPECT_EQ(entries[0].command, gensym("new object 3"));
    // The key is kept as the atom that arrived, so a number stays a number. With nothing after it
    // the command's text is the empty symbol.
    EXPECT_EQ(atom_getlong(&entries[1].key), 7);
    EXPECT_EQ(entries[1].command, gensym(""));
    EXPECT_TRUE(posts.contains("shortcut: expects a key"));
    qor::shortcut_clear();
}

TEST_F(Interface, AnInsertCommandWithoutItsClassReadsNoFourthAtom) {
    // Three atoms only: nothing past them is read, and no class is
    // recorded for the key.
    std::vector<atom> three = {S("k"), S("iface_ctx"), S("insertobj")};
    // The vector holds exactly the three atoms counted here, so reading a fourth would run past
    // its end.
    typedmess(app, gensym("definecommand"), 3, three.data());
    atom lookup[] = {S("iface_ctx"), S("k")};
    atom found = {};
    object_method_typed(app, gensym("lookupcommand"), 2, lookup, &found);
    ASSERT_EQ(atom_gettype(&found), ATOM_OBJ);
    // The count of arguments, the number after it and the action: the record is one atom shorter
    // than that of a complete insert command.
    EXPECT_EQ(atomarray_getsize(static_cast<atomarray *>(atom_getobj(&found))), 3);
    EXPECT_EQ(interface_lookupinsertobj(gensym("k")), nullptr);
    // Too few atoms define nothing.
    send("definecommand", {S("j"), S("iface_ctx")});
    atom j[] = {S("iface_ctx"), S("j")};
    object_method_typed(app, gensym("lookupcommand"), 2, j, &found);
    // An unknown command is answered with a symbol, a known one with an object. The variable held
    // an object from the lookup above, so the changed type also shows that it was written.
    EXPECT_EQ(atom_gettype(&found), ATOM_SYM);
}

// Covers the rules in turn. The actions "keycommandmenu" and "zoomkey" are enabled even outside
// "box", while any other plain action needs "box". An insert command needs a class that is
// registered in the namespace asked about, and one that names no class is off.
TEST_F(Interface, KeyCommandsAreEnabledByActionNamespaceAndClass) {
    class_register(gensym("iface_ns"), class_new("iface_known", nullptr, nullptr,
                                                 sizeof(object), nullptr, 0));
    const struct {
        std::vector<atom> define;
        const char *name_space;
        qlong enabled;
    } cases[] = {
        {{S("a"), S("ctx1"), S("keycommandmenu")}, "iface_ns", 1},
        {{S("b"), S("ctx1"), S("zoomkey")}, "iface_ns", 1},
        {{S("c"), S("ctx1"), S("other")}, "box", 1},
        {{S("d"), S("ctx1"), S("other")}, "iface_ns", 0},
        {{S("e"), S("ctx1"), S("insertobj"), S("iface_known")}, "iface_ns", 1},
        {{S("f"), S("ctx1"), S("insertobj"), S("iface_unknown")}, "iface_ns", 0},
        {{S("g"), S("ctx1"), S("insertobj")}, "iface_ns", 0},
    };
    for (const auto &c : cases) {
        // The table is const and typedmess takes atoms it could change, so each row is copied.
        std::vector<atom> define = c.define;
        typedmess(app, gensym("definecommand"), static_cast<int16_t>(define.size()), define.data());
        // Swaps the first two atoms, since definitions put the key first and lookups the context.
        atom lookup[] = {define[1], define[0]};
        atom found = {};
        object_method_typed(app, gensym("lookupcommand"), 2, lookup, &found);
        EXPECT_EQ(interface_keycommand_enabled(static_cast<object *>(atom_getobj(&found)),
                                               gensym(c.name_space)),
                  c.enabled)
            << atom_getsym(&define[0])->name;
    }
}

TEST_F(Interface, EnginesJoinThePreferenceChoicesOnceAndOnlyForThisPlatform) {
    qlong argc = 0;
    atom *argv = nullptr;
    // Reads the list of choices kept with the attribute, not the engine selected at present.
    ASSERT_EQ(object_attr_attr_getvalueof(app, gensym("glengine"), gensym("enumvals"), &argc, &argv),
              0);
    // Copied before the returned memory is freed, because the last line of the test writes these
    // choices back.
    std::vector<atom> saved(argv, argv + argc);
    sysmem_freeptr(argv);
    // Reads the choices afresh at each call and frees the array it was given, so that a comparison
    // never sees an older list.
    auto values = [&] {
        qlong n = 0;
        atom *v = nullptr;
        object_attr_attr_getvalueof(app, gensym("glengine"), gensym("enumvals"), &n, &v);
        std::vector<std::string> out;
        for (qlong i = 0; i < n; ++i)
            out.push_back(atom_text(v[i]));
        sysmem_freeptr(v);
        return out;
    };
    std::vector<std::string> expected = values();

    send("installglengine", {S("iface_vk")});
    expected.push_back("iface_vk");
    EXPECT_EQ(values(), expected);
    send("installglengine", {S("iface_vk")});
    EXPECT_EQ(values(), expected) << "a listed name is not added twice";
    // None of these three adds a name: one is for another platform, one has a number where the
    // platform should be and one names no engine.
    send("installglengine", {S("iface_dx"), S("windows")});
    send("installglengine", {S("iface_dx"), L(3)});
    send("installglengine", {});
    EXPECT_EQ(values(), expected) << "entries for other platforms are left alone";
    // Naming the platform is accepted as long as it is the one the test expects to run on, here
    // "mac".
    send("installglengine", {S("iface_mt"), S("mac")});
    expected.push_back("iface_mt");
    EXPECT_EQ(values(), expected);

    // Without this the made-up engines would stay among the choices for the rest of the process.
    object_attr_attr_setvalueof(app, gensym("glengine"), gensym("enumvals"),
                                static_cast<qlong>(saved.size()), saved.data());
}

TEST_F(Interface, SnapToGridIsKeptAndShownInItsCommand) {
    command(gensym("snaptogrid"));
    const qlong saved = g_qor_snaptogrid;
    // Sends the opposite of the present value, so the message has to change something whichever
    // way the setting began.
    send("snaptogrid", {L(saved ? 0 : 1)});
    EXPECT_EQ(g_qor_snaptogrid, saved ? 0 : 1);
    EXPECT_EQ(checkmark(gensym("snaptogrid")), saved ? 0 : 1);
    // Restores the setting through the same message, which brings the command's check mark back as
    // well.
    send("snaptogrid", {L(saved)});
    EXPECT_EQ(g_qor_snaptogrid, saved);
}

TEST_F(Interface, OverdriveCommandIsCheckedAndOfferedOnlyWithoutHolds) {
    t_jcommand *overdrive = command(gensym("overdrive"));
    qor::qor_overdrive(1);
    EXPECT_EQ(checkmark(gensym("overdrive")), 1);
    EXPECT_EQ(overdrive->c_enabled, 1);
    // A hold does not change the wish for overdrive; it takes the command away from the user until
    // the matching unlock below.
    qor::qor_lockoverdrive(0);
    EXPECT_EQ(overdrive->c_enabled, 0) << "a hold keeps it as it is";
    qor::qor_unlockoverdrive(0);
    EXPECT_EQ(overdrive->c_enabled, 1);
    qor::qor_overdrive(0);
    EXPECT_EQ(checkmark(gensym("overdrive")), 0);
}

TEST_F(Interface, StartUpReadsTheInterfacesFolderAndGivesTheFixedIds) {
    qor::StartupHooks &startup = qor::startup_hooks();
    auto saved = startup.path_sysnameinpath;
    {
        PostCapture posts;
        // Every folder lookup fails, as when the interfaces folder is missing. Start-up must
        // report that in the system log and still return.
        startup.path_sysnameinpath = [](const char *, short *) -> qerr { return QERR_GENERIC; };
        interface_init();
        EXPECT_TRUE(posts.contains("no interfaces folder, you are in serious trouble!",
                                   PostCapture::kSystemLog));
    }
    // Done even by the failed start. The symbol is bound to the address of the variable itself, so
    // code that holds the symbol reads the current value, not a copy.
    EXPECT_EQ(gensym("g_qor_snaptogrid")->thing, reinterpret_cast<object *>(&g_qor_snaptogrid));

    TempFolder temp;
    temp.put("qorinterface.json", R"({"interface": {"commands": [
        {"message": "quit"}, {"message": "about"}, {"message": "preferences"},
        {"message": "iface_started"}]}})");
    static int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    // Answers for the "interfaces" folder alone, so the commands found below were read from the
    // file written above.
    startup.path_sysnameinpath = [](const char *name, short *path) -> qerr {
        if (std::string(name) != "interfaces")
            return QERR_GENERIC;
        *path = folder;
        return QERR_NONE;
    };
    interface_init();
    // Put back before the checks, which no longer need the folder.
    startup.path_sysnameinpath = saved;
    EXPECT_NE(jcommand_lookup(gensym("iface_started")), nullptr);
    const struct {
        const char *name;
        qlong id;
    } fixed[] = {{"quit", 0x71756974}, {"about", 0x61626f75}, {"preferences", 0x70726566}};
    // The file gives no ids, so start-up must assign them. Looking up by number has to reach the
    // very record that the name gives.
    for (const auto &f : fixed)
        EXPECT_EQ(jcommand_fromid(f.id), reinterpret_cast<t_jcommand *>(jcommand_lookup(gensym(f.name))))
            << f.name;
}

TEST_F(Interface, ProcessingRunsTheIdAndThenUpdatesTheMenus) {
    BoundListener listener("iface_listener");
    // The command names the listener as its target and gives no message of its own, so the
    // listener hears the command's name followed by the item's id.
    t_jcommand *c = jcommand_new(unique("run"), nullptr, listener.name(), nullptr, nullptr,
                                 nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    t_jmenuitem *item = jmenu_add(menu(), c);
    // Static because the hook cannot capture, and set to 0 on a line of its own since the
    // initializer runs only once.
    static int refreshes = 0;
    refreshes = 0;
    auto saved = qor::interface_hooks().jm_update;
    qor::interface_hooks().jm_update = [] { refreshes++; };
    EXPECT_EQ(interface_process(item->i_id, nullptr), 0);
    EXPECT_EQ(listener.heard, std::vector<std::string>{std::string(c->c_name->name) + " " +
                                                       std::to_string(item->i_id)});
    EXPECT_EQ(refreshes, 1) << "the menu bar is told to refresh";
    // An id that belongs to no item is answered with -1.
    EXPECT_EQ(interface_process(-5, nullptr), -1);
    qor::interface_hooks().jm_update = saved;
}

TEST_F(Interface, MenuStatesFollowTheWindowAndADialogOwningTheEditCommands) {
    // Makes a command for a given target. The target decides who serves it: "window" commands
    // follow the front window, "owner" commands need something from its owner.
    auto targeted = [](const char *name, const char *target) {
        return jcommand_new(gensym(name), gensym(name), gensym(target), nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
    };
    t_jcommand *cut = targeted("cut", "window");
    t_jcommand *zoom = targeted("iface_test_zoom", "window");
    t_jcommand *info = targeted("iface_test_info", "owner");
    // Reduces the three enabled flags to 0 or 1, in the order cut, zoom, info.
    auto states = [&] {
        return std::vector<qlong>{cut->c_enabled != 0, zoom->c_enabled != 0, info->c_enabled != 0};
    };
    t_jwind *window = owned_window("front");

    interface_setmenus_default();
    EXPECT_EQ(states(), (std::vector<qlong>{0, 0, 0}));
    // The window alone is enough for cut and zoom. Info stays off, since its target is the
    // window's owner.
    interface_setmenus_forwindow(&window->w_ob, nullptr);
    EXPECT_EQ(states(), (std::vector<qlong>{1, 1, 0})) << "a window serves its own commands";
    interface_setmenus_forwindow(nullptr, nullptr);
    EXPECT_EQ(states(), (std::vector<qlong>{0, 0, 0}));

    // While a native dialog owns the Edit commands, only they stay on,
    // whatever window is in front.
    interface_editmenuoverride_enable(1);
    interface_setmenus_forwindow(&window->w_ob, nullptr);
    EXPECT_EQ(states(), (std::vector<qlong>{1, 0, 0}));
    // Turning the override off is followed by the default state, which also switches off the Edit
    // commands that the override had kept on.
    interface_editmenuoverride_enable(0);
    interface_setmenus_default();
    EXPECT_EQ(states(), (std::vector<qlong>{0, 0, 0}));

    // A menu object with its own "update" hears the window's owner.
    std::vector<std::string> heard;
    auto *updater = static_cast<Probe *>(object_alloc(probe_class()));
    updater->heard = &heard;
    auto *shown = static_cast<Probe *>(object_alloc(probe_class()));
    // Makes the second probe the owner of the new window, so the update can be checked for passing
    // the owner and not the window.
    t_jwind *showing = jwind_new(&shown->ob);
    interface_setmenus_forwindow(&showing->w_ob, &updater->ob);
    EXPECT_EQ(g_updated_owner, &shown->ob);
    // Without a window the menu is still told to update, with no owner. Hence two updates are
    // recorded below.
    interface_setmenus_forwindow(nullptr, &updater->ob);
    EXPECT_EQ(g_updated_owner, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"update", "update"}));
    // The window refers to its owner, so it is closed before that owner is freed.
    jwind_closeall();
    object_free(updater);
    object_free(shown);
}

TEST_F(Interface, TopWindowsAndTheReferenceCommandFollowTheApplicationsAttributes) {
    // Works on the live application object. Both window fields are saved because the test points
    // them at its own windows, which are closed in TearDown.
    qor::ApplicationObject *x = record();
    object *saved[2] = {x->activewindow, x->activenonfloatingwindow};
    x->activewindow = nullptr;
    EXPECT_EQ(interface_gettopwindow(), nullptr);
    EXPECT_EQ(qor_reference_enable(gensym("reference")), 1) << "no front window: offered";

    t_jwind *floating = owned_window("palette");
    t_jwind *document = owned_window("document");
    // The two fields are given different windows, so a function that read the wrong one would
    // return the wrong window.
    x->activewindow = &floating->w_ob;
    x->activenonfloatingwindow = &document->w_ob;
    EXPECT_EQ(interface_gettopwindow(), &floating->w_ob);
    EXPECT_EQ(interface_gettopnonfloatingwindow(), &document->w_ob);
    EXPECT_EQ(qor_reference_enable(gensym("reference")), 1) << "a window without an answer";
    x->activewindow = saved[0];
    x->activenonfloatingwindow = saved[1];
}

TEST(InterfacePages, DocumentationAndReleasePagesAreNamedAsTheSiteExpects) {
    EXPECT_EQ(qor::interface_pagename("docnew", ".qorvig.xml"), "#documentation/docnew.qorvig.xml");
    EXPECT_EQ(qor::interface_pagename("qorindex", ".qortut.xml"),
              "#documentation/qorindex.qortut.xml");
    // The version is read from the lowest three hexadecimal digits: 0x812 gives 8, 1 and 2. The
    // second value has a further digit above them, 0x4000, which must not appear in the page's
    // name.
    for (qlong packed : {qlong(0x812), qlong(0x4812)}) {
        const std::string page = qor::interface_versionpage(packed);
        const std::string tail = "support/version_8_1_2.html";
        // Guards the subtraction below: with a page shorter than the tail the unsigned difference
        // would wrap to a huge position.
        ASSERT_GE(page.size(), tail.size());
        EXPECT_EQ(page.substr(page.size() - tail.size()), tail) << packed;
        EXPECT_EQ(page.rfind("https://", 0), 0u);
    }
}

// The recent and example commands of the menus reach the file services
// with the item's id (second atom) or the name (first atom); listing
// asks them to fill the menu. Whatever else comes is dropped.
std::vector<std::string> g_menu_calls;

TEST_F(Interface, RecentAndExampleCommandsReachTheFileServices) {
    // A copy of all the hooks, so one assignment later undoes every replacement made here.
    const qor::InterfaceHooks saved = qor::interface_hooks();
    auto &h = qor::interface_hooks();
    h.recent_fromcmd = [](qlong id) { g_menu_calls.push_back("recent " + std::to_string(id)); };
    h.recent_fromname = [](symbol *s) { g_menu_calls.push_back(std::string("recent ") + s->name); };
    h.recent_project_fromcmd = [](qlong id) {
        g_menu_calls.push_back("project " + std::to_string(id));
    };
    h.recent_project_fromname = [](symbol *s) {
        g_menu_calls.push_back(std::string("project ") + s->name);
    };
    h.examples_fromcmd = [](qlong id) { g_menu_calls.push_back("example " + std::to_string(id)); };
    h.examples_fromname = [](const char *s) { g_menu_calls.push_back(std::string("example ") + s); };
    h.recent_enumerate = [](object *, object *) { g_menu_calls.push_back("list recent"); };
    h.recent_project_enumerate = [](object *, object *) { g_menu_calls.push_back("list projects"); };
    h.examples_enumerate = [](object *, object *) { g_menu_calls.push_back("list examples"); };
    g_menu_calls.clear();

    // The first six messages are well formed. The last three lack the number, have a number in
    // place of the name or carry nothing, and must leave no line in the record.
    const struct Case {
        const char *message;
        std::vector<atom> atoms;
    } cases[] = {
        {"openrecent", {S("Doc"), L(3)}},
        {"recentbyname", {S("/tmp/a.qorpat")}},
        {"openrecentproject", {S("P"), L(2)}},
        {"recentprojectbyname", {S("/tmp/p.qorproj")}},
        {"example", {S("E"), L(5)}},
        {"examplebyname", {S("e.qorpat")}},
        {"openrecent", {S("no id")}},
        {"recentbyname", {L(4)}},
        {"example", {}},
    };
    for (const Case &c : cases) {
        // Preset to -1 so that the atom holds a defined value even when a method writes no answer.
        atom answer;
        atom_setlong(&answer, -1);
        object_method_typed(app, gensym(c.message), qlong(c.atoms.size()),
                            const_cast<atom *>(c.atoms.data()), &answer);
    }
    t_jmenu *m = menu();
    // These go by object_method and not as typed messages, because they take a pointer to the
    // menu.
    for (const char *list : {"listrecent", "listrecentprojects", "listexamples"})
        object_method(app, gensym(list), m, nullptr);
    qor::interface_hooks() = saved;
    // Nine lines in the order sent: six from the well-formed messages and three from the listings.
    EXPECT_EQ(g_menu_calls, (std::vector<std::string>{
                                "recent 3", "recent /tmp/a.qorpat", "project 2",
                                "project /tmp/p.qorproj", "example 5", "example e.qorpat",
                                "list recent", "list projects", "list examples"}));
}

} // namespace
