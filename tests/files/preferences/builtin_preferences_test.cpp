// The built-in preferences of the application object: their order,
// labels, categories and visibility, the defaults, the setters that clamp,
// cut or forward, the scan button, what is never written, the inspector's
// answers and the font names.
#include "tests/files/preferences/settings_home.h"

#include "files/files_entries.h"
#include "files/preferences/preferences_internal.h"
#include "patcher/controller/controller_hooks.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/preferences.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"


namespace {

// The tests work on app, the application object, and set the preferences either by name through
// the preferences calls or as attributes of that object. Both ways reach the same values, so a
// test may write by one and read by the other.
class BuiltinPreferences : public qor::test::SettingsHome {
protected:
    void TearDown() override {
        // The preferences are shut down first, while what the base class set up for them is still
        // in place.
        preferences_shutdown();
        SettingsHome::TearDown();
    }
    // Reads an attribute of an attribute, such as the label of "overdrive". A missing one gives
    // "", so it shows as a failed comparison and not as a null pointer being read.
    std::string property(const char *name, const char *prop) const {
        symbol *s = object_attr_attr_getsym(app, gensym(name), gensym(prop));
        return s ? s->name : "";
    }
};

TEST_F(BuiltinPreferences, EveryOneIsDefinedAndSavedUnlessMarked) {
    const char *names[] = {
        "export_dpi", "overdrive", "autofixwidth", "segpatchcords", "assistance",
        "layoutbubbles", "autoconnectusesmouseposition", "patchingmechanics", "qoratstartup",
        "filebrowseratstartup", "helpinlockedpatchers", "autoboxedit_patching",
        "selecttextonclick_patching", "probeenable", "eventprobing", "disableschedstop",
        "startuptour", "refreshrate", "autocompletionspace", "setinterval", "seteventinterval",
        "setslop", "setpollthrottle", "setqueuethrottle", "setsysqelemthrottle",
        "setmixergbitmode", "setmixerlatency", "setmixerramptime", "setmixerparallel",
        "defaultprojectsfolder", "defaultq4ldevicesfolder", "setscrollbarmode",
        "setarrowkeysscrollpatcher", "setnativefontpanel", "imprint_setdefaults",
        "qorurlproxyname", "checkforupdates", "restorewindows", "crashrecovery",
        "externaleditor", "useexternaleditor", "videoengine", "glengine", "defaultglcontext",
        "wiggletime", "default_template", "showpatcherstyle", "prioritizepatchlines",
        "savesingletons", "wheelzoomfactor", "vstscanmode", "vstscan", "constrainduplicates",
        "n4q_debug_log_enabled", "n4q_debug_log_name", "n4q_debug_log_folder"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        ASSERT_NE(object_attr_get(app, gensym(name)), nullptr);
        EXPECT_FALSE(property(name, "label").empty());
        EXPECT_FALSE(property(name, "category").empty());
        // Every name in the list is expected to be saved except vstscan, which works as a button
        // and not as a setting.
        EXPECT_EQ(object_attr_attr_getlong(app, gensym(name), gensym("save")),
                  std::string(name) == "vstscan" ? 0 : 1);
    }
}

TEST_F(BuiltinPreferences, OptionsCarryTheirLabelCategoryAndVisibility) {
    struct Case {
        const char *name, *label, *category;
        bool hidden;
    };
    // The hidden flag only concerns display. Overdrive is shown and autofixwidth is not, yet both
    // are on/off options and both are saved.
    const Case cases[] = {
        {"overdrive", "Overdrive", "Scheduler", false},
        {"autofixwidth", "Auto Fix Width", "Patching", true},
        {"qoratstartup", "Qor Console at Startup", "Windows", true},
        {"helpinlockedpatchers", "Help In Locked Patchers", "Assistance", true},
        {"autocompletionspace", "Space Bar Accepts Autocompletion", "Interface", false},
        {"imprint_setdefaults", "Import Patches Using Default Values",
         "Files and Folders", true},
        {"savesingletons", "Add Patchers to Search Path on Save", "Files and Folders",
         false},
        {"n4q_debug_log_enabled", "Enable Node for Qor Logging", "Node for Qor", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(property(c.name, "label"), c.label);
        EXPECT_EQ(property(c.name, "category"), c.category);
        EXPECT_EQ(property(c.name, "style"), "onoff");
        EXPECT_EQ(object_attr_attr_getlong(app, gensym(c.name), gensym("invisible")),
                  c.hidden ? 1 : 0);
        // Hidden or not, each is saved.
        EXPECT_EQ(object_attr_attr_getlong(app, gensym(c.name), gensym("save")), 1);
    }
    EXPECT_EQ(object_attr_attr_getlong(app, gensym("n4q_debug_log_folder"), gensym("order")), 3);
}

TEST_F(BuiltinPreferences, DefaultsComeBackWhenTheFileCannotBeRestored) {
    // Three values are moved off their defaults first. Without this, finding the defaults later
    // would not show that start-up had put them back.
    preferences_setlong("export_dpi", 300);
    preferences_setlong("wiggletime", 1);
    preferences_setsym("glengine", gensym("other"));
    // The text is cut off in the middle of an object, so it cannot be parsed and no value can be
    // taken from it.
    put("qorpreferences.qorpref", "{ not json");
    preferences_startup();
    // 300 goes back to 72, and below 1 goes back to 350 and "other" to gl2. The remaining checks
    // are of defaults this test did not change.
    EXPECT_EQ(preferences_getlong("export_dpi"), 72);
    EXPECT_EQ(preferences_getlong("wiggletime"), 350);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(app, gensym("wheelzoomfactor")), 75);
    EXPECT_EQ(preferences_getchar("autocompletionspace"), 1);
    EXPECT_STREQ(preferences_getsym("videoengine")->name, "avf");
    EXPECT_STREQ(preferences_getsym("glengine")->name, "gl2");
    EXPECT_STREQ(preferences_getsym("crashrecovery")->name, "Ask");
}

// Each value is written through the preference and read from the place where its setter puts it,
// which for a forwarding preference is another attribute of the application object.
TEST_F(BuiltinPreferences, SettersClampCutAndForward) {
    struct Case {
        const char *name;
        atom value;
        const char *read_from; // the attribute that holds it, else the preference
        atom expected;
    };
    // These two build a single atom, so that numbers and symbols can stand in one table.
    auto l = [](qlong v) { atom a; atom_setlong(&a, v); return a; };
    auto s = [](const char *v) { atom a; atom_setsym(&a, gensym(v)); return a; };
    // An event interval below 1 becomes 1, so 0 and -5 both give 1 while 7 passes. An editor path
    // is cut to its last part, and .app is dropped: /Applications/Text Mate.app gives Text Mate.
    // The dot in /opt/v1.2/editor cuts nothing, and gedit.desktop keeps its ending. A log folder
    // that does not exist is stored as an empty name.
    const Case cases[] = {
        {"seteventinterval", l(0), "eventinterval", l(1)},
        {"seteventinterval", l(-5), "eventinterval", l(1)},
        {"seteventinterval", l(7), "eventinterval", l(7)},
        {"externaleditor", s("/Applications/Text Mate.app"), nullptr, s("Text Mate")},
        {"externaleditor", s("/usr/bin/vim"), nullptr, s("vim")},
        {"externaleditor", s("/opt/v1.2/editor"), nullptr, s("editor")},
        {"externaleditor", s("gedit.desktop"), nullptr, s("gedit.desktop")},
        {"qorurlproxyname", s("proxy.example:8080"), "qorurlproxy", s("proxy.example:8080")},
        {"setarrowkeysscrollpatcher", l(1), "arrowkeysscrollpatcher", l(1)},
        {"n4q_debug_log_folder", s("/no/such/folder/anywhere"), nullptr, s("")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and the setter takes a pointer to atoms it may change, so it is given
        // a copy.
        atom value = c.value;
        ASSERT_EQ(preferences_setatoms(c.name, 1, &value), 0);
        // With a count of 0 and a null pointer, the call allocates the atoms itself. The caller
        // then owns them and frees them at the end of the round.
        qlong argc = 0;
        atom *argv = nullptr;
        ASSERT_EQ(object_attr_getvalueof(app, gensym(c.read_from ? c.read_from : c.name), &argc,
                                         &argv),
                  0);
        ASSERT_EQ(argc, 1);
        // The type of the expected atom picks the comparison. Symbols are compared by their text,
        // so a failure prints readable names.
        if (atom_gettype(&c.expected) == ATOM_SYM)
            EXPECT_STREQ(atom_getsym(argv)->name, atom_getsym(&c.expected)->name);
        else
            EXPECT_EQ(atom_getlong(argv), atom_getlong(&c.expected));
        sysmem_freeptr(argv);
    }
    // The URL proxy's own preference answers what the web layer knows: none.
    EXPECT_STREQ(preferences_getsym("qorurlproxyname")->name, "");
}

TEST_F(BuiltinPreferences, SchedulerPreferencesReachTheScheduler) {
    // A negative argument changes nothing and only reports the present value. The values found
    // here are kept so they can be put back.
    qlong poll = sched_setpollthrottle(-1, nullptr);
    qlong queue = sched_setqueuethrottle(-1, nullptr);
    double slop = 0;
    sched_setslop(&slop, -1.0);
    // The two throttles get different numbers, so a setter wired to the wrong one would be
    // noticed.
    preferences_setlong("setpollthrottle", 55);
    preferences_setlong("setqueuethrottle", 66);
    object_attr_setfloat(app, gensym("setslop"), 12.5);
    EXPECT_EQ(sched_setpollthrottle(-1, nullptr), 55);
    EXPECT_EQ(sched_setqueuethrottle(-1, nullptr), 66);
    // Starts at 0, so the 12.5 expected next must come from the scheduler.
    double now = 0;
    sched_setslop(&now, -1.0);
    EXPECT_DOUBLE_EQ(now, 12.5);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(app, gensym("setslop")), 12.5);
    // The scheduler is shared by the whole process, so the old values are put back for the tests
    // that follow.
    sched_setpollthrottle(poll, nullptr);
    sched_setqueuethrottle(queue, nullptr);
    sched_setslop(nullptr, slop);
}

TEST_F(BuiltinPreferences, NeverRecoveringSwitchesTheUndoLogOffAndOn) {
    // The hook is fetched once and called after each change. It must therefore look at the setting
    // on every call and not answer from an earlier one.
    auto never = qor::controller_hooks().crashrecovery_never;
    ASSERT_NE(never, nullptr);
    preferences_setsym("crashrecovery", gensym("Never"));
    EXPECT_TRUE(never());
    preferences_setsym("crashrecovery", gensym("Ask"));
    EXPECT_FALSE(never());
}

// Kept outside the test because record_scan is a plain function and receives nothing but the scan
// kind.
std::vector<symbol *> scans;
void record_scan(symbol *kind) { scans.push_back(kind); }

TEST_F(BuiltinPreferences, TheScanButtonStartsOneFullScanAndIsNeverWritten) {
    symbol *bound = gensym("##setplugpath_fullscan##");
    object *saved = bound->thing;
    // The preference finds the scanner through the thing of this symbol, so the recorder is put
    // there. The casts go through void pointer because thing is declared as an object pointer,
    // while the symbol carries a function.
    bound->thing = reinterpret_cast<object *>(reinterpret_cast<void *>(record_scan));
    scans.clear();
    // An empty value means idle. It is set first so the test does not depend on what the
    // preference held before.
    preferences_setsym("vstscan", gensym(""));
    // The word inscan only changes the text shown to "scanning..."; it starts nothing.
    preferences_setsym("vstscan", gensym("inscan"));
    EXPECT_STREQ(preferences_getsym("vstscan")->name, "scanning...");
    EXPECT_TRUE(scans.empty());
    preferences_setsym("vstscan", gensym(""));
    // From the idle state any other text starts a scan. The value is then no longer empty, and
    // that is how the next line finds the preference busy.
    preferences_setsym("vstscan", gensym("go"));
    preferences_setsym("vstscan", gensym("again")); // busy: no second scan
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_STREQ(scans[0]->name, "full");
    // The text is still taken while busy; only the scan is held back.
    EXPECT_STREQ(preferences_getsym("vstscan")->name, "again");
    // Put back before the start-up and the save below, so that nothing they do can reach the
    // recorder.
    bound->thing = saved;

    preferences_startup();
    qor::preferences_savenow();
    const std::string file = text("qorpreferences.qorpref");
    // The quotes are part of the search. Without the closing one, "vstscanmode", which must be in
    // the file, would match as well.
    EXPECT_EQ(file.find("\"vstscan\""), std::string::npos);
    EXPECT_NE(file.find("\"vstscanmode\""), std::string::npos);
    // Leaves the button idle, since a busy value would keep a later test from starting a scan.
    preferences_setsym("vstscan", gensym(""));
}

TEST_F(BuiltinPreferences, TheInspectorsAnswers) {
    // The rectangle comes in with a position and no size. The answer fills in 640 by 360 and
    // leaves x as it was.
    qrect r{5, 6, 0, 0};
    object_method(app, gensym("inspector_rect"), &r);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 360);
    struct Case {
        const char *message, *answer;
    };
    const Case cases[] = {
        {"inspector_title", "Preferences"},
        {"inspector_clueclass", "qor"},
        {"inspector_toolbarid", "preferenceswindow_group"},
        {"inspector_getcommontabname", "Patching"},
    };
    for (const Case &c : cases) {
        symbol *s = nullptr;
        // The answer comes back through the pointer, not as the return value, so s starts as null
        // to show whether the message was handled.
        object_method(app, gensym(c.message), &s);
        ASSERT_NE(s, nullptr) << c.message;
        EXPECT_STREQ(s->name, c.answer) << c.message;
    }
    symbol *name = nullptr, *size = nullptr, *face = nullptr;
    // The answers are the names of the attributes that hold the font, not the font's own values.
    object_method(app, gensym("inspector_fontattr"), &name, &size, &face);
    ASSERT_TRUE(name && size && face);
    EXPECT_STREQ(name->name, "default_fontname");
    EXPECT_STREQ(size->name, "default_fontsize");
    EXPECT_STREQ(face->name, "default_fontface");
    // Of these three commands only showprefsfolder is enabled. A disabled command answers null.
    for (const char *command : {"showprefsfolder", "newdefault", "copy"})
        EXPECT_EQ(object_method(app, gensym("command_enable"), gensym(command), nullptr) != nullptr,
                  std::string(command) == "showprefsfolder")
            << command;
}

TEST(PreferenceFonts, NamesByStyle) {
    struct Case {
        qlong bold, italic;
        const char *name;
    };
    // Only the value 1 switches a style on. Bold 2 gives the regular face, and bold 1 with italic
    // 2 gives Heavy without italic.
    const Case cases[] = {{0, 0, "Lato Regular"}, {1, 0, "Lato Heavy"}, {0, 1, "Lato Italic"},
                          {1, 1, "Lato Heavy Italic"}, {2, 0, "Lato Regular"},
                          {1, 2, "Lato Heavy"}};
    for (const Case &c : cases)
        EXPECT_STREQ(preferences_getsystemfontname_style(c.bold, c.italic)->name, c.name)
            << c.bold << " " << c.italic;
    // The pointers themselves can be compared, because a symbol exists once for each name.
    EXPECT_EQ(preferences_getsystemfontname(), preferences_getsystemfontname_style(0, 0));
    // The default font is a separate setting from the system font and does not follow it.
    EXPECT_STREQ(preferences_getdefaultfontname()->name, "Arial");
    EXPECT_DOUBLE_EQ(preferences_getdefaultfontsize(), 12.0);
}

} // namespace
