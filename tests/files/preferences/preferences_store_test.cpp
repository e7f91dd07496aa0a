// The preference store: preferences defined by name on the application
// object, restored from the preference file with unknown keys kept and
// obsolete ones dropped, written once per burst of changes and whole or
// not at all, option preferences mirroring their module's byte, and the
// write mode that leaves out class defaults.
#include "files/preferences/preferences_internal.h"
#include "platform/files/scoped_file_calls.h"
#include "runtime/startup/startup_internal.h"
#include "support/post_capture.h"
#include "support/scoped_env.h"
#include "tests/runtime/runtime_fixture.h"

#include "core/classes/class_record.h"
#include "files/files_entries.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/preferences.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qor::test::PostCapture;
using qor::test::RuntimeTest;

// The notifications the store sent, as code and path. In these tests code 1 arrives once per
// start-up and code 2 once per save.
std::vector<std::pair<qlong, int16_t>> told;

void record_client(qlong code, int16_t path) { told.emplace_back(code, path); }

// Gives each test its own home folder and the application object, and records what the store tells
// its clients. The tests define preferences, start the store, and then compare the file on disk
// with the live values.
class PreferencesStore : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // A writable array is needed because mkdtemp puts the generated characters in place of the
        // X's.
        char name[] = "/tmp/qor_prefs_XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        home = fs::canonical(name).string();
        // Both variables are set before the store runs, since the settings folder is found through
        // them. Setting HOME alone would not be enough where XDG_CONFIG_HOME is already set to
        // another folder.
        env_home.emplace("HOME", home);
        env_config.emplace("XDG_CONFIG_HOME", home + "/.config");
        // Only the name is worked out here. The folder itself appears when a test puts a file
        // there or the store writes one.
        settings = home + "/.config/Vantrell/qor/Settings";
        app = qor::application_object_init();
        ASSERT_NE(app, nullptr);
        // The client is not removed in TearDown, so it is added just once per process. The tests
        // count its records and rely on one per notification.
        static bool added = false;
        if (!added)
            preferences_addclient(record_client);
        added = true;
        told.clear();
    }
    void TearDown() override {
        // Shutting down writes the preference file, so it must come while the environment still
        // points to the temporary home. Done after the resets, it would write to the user's real
        // settings folder.
        preferences_shutdown();
        env_config.reset();
        env_home.reset();
        fs::remove_all(home);
        RuntimeTest::TearDown();
    }

    void put_file(const std::string &text) {
        fs::create_directories(settings);
        std::ofstream(settings + "/qorpreferences.qorpref", std::ios::binary) << text;
    }
    std::string file_text() const {
        std::ifstream in(settings + "/qorpreferences.qorpref", std::ios::binary);
        // A missing file reads as empty text, because the stream that failed to open yields no
        // characters.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The "preferences" dictionary of the file as written; the caller frees
    // the whole through `whole`.
    dictionary *written(dictionary **whole) const {
        *whole = dictionary_fromjson(file_text().c_str());
        // The inner dictionary belongs to `whole` and is gone once that is freed. A null result
        // can still leave `whole` set, when the file is valid but lacks the key.
        object *sub = nullptr;
        if (!*whole || dictionary_getdictionary(*whole, gensym("preferences"), &sub) != 0)
            return nullptr;
        return reinterpret_cast<dictionary *>(sub);
    }
    qlong saves() const {
        qlong n = 0;
        // The comparison adds 0 or 1, so a start-up followed by two saves, with codes 1, 2 and 2,
        // counts as 2.
        for (const auto &t : told)
            n += t.first == 2;
        return n;
    }

    object *app = nullptr;
    std::string home, settings;
    // Optional, because the values are known only once SetUp has made the folder, and because
    // TearDown must restore the environment at a chosen moment.
    std::optional<ScopedEnv> env_home, env_config;
};

TEST_F(PreferencesStore, UnknownKeysSurviveAndObsoleteOnesVanish) {
    put_file(R"({"preferences":{"pst_unknown":1,"politeautocompletion":1,)"
             R"("pst_list":[1,"two",3.5],"pst_known":"text"}})");
    // Defined before start-up, so the value from the file meets an existing attribute. The other
    // keys have none at that point.
    preferences_define("pst_known", "symbol", "Known One", "text", "Testing", 0, nullptr,
                       nullptr, 0);
    preferences_startup();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, 1);

    // The restored values stand; a key nothing defined became a hidden,
    // saved attribute, and an obsolete one was neither applied nor kept.
    EXPECT_STREQ(preferences_getsym("pst_known")->name, "text");
    EXPECT_EQ(preferences_getlong("pst_unknown"), 1);
    EXPECT_EQ(object_attr_attr_getlong(app, gensym("pst_unknown"), gensym("invisible")), 1);
    EXPECT_EQ(object_attr_get(app, gensym("politeautocompletion")), nullptr);
    atom a;
    // This asks for the value as read from the file, not for the attribute. It returns 0 on
    // success and non-zero for a key the file did not have.
    ASSERT_EQ(preferences_getatomforkey("pst_unknown", &a), 0);
    EXPECT_EQ(atom_getlong(&a), 1);
    EXPECT_NE(preferences_getatomforkey("pst_never_there", &a), 0);

    // Writes at once, without waiting for the queue, so the file can be read on the next line.
    qor::preferences_savenow();
    dictionary *whole = nullptr;
    dictionary *prefs = written(&whole);
    ASSERT_NE(prefs, nullptr) << file_text();
    ASSERT_EQ(dictionary_getatom(prefs, gensym("pst_unknown"), &a), 0);
    EXPECT_EQ(atom_getlong(&a), 1);
    qlong count = 0;
    atom *list = nullptr;
    // A list no preference was defined for must come back with its length and the type of each
    // element: integer, symbol and float. The atoms are read while `whole` still exists and are
    // not freed separately.
    ASSERT_EQ(dictionary_getatoms(prefs, gensym("pst_list"), &count, &list), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(atom_getlong(&list[0]), 1);
    EXPECT_STREQ(atom_getsym(&list[1])->name, "two");
    EXPECT_DOUBLE_EQ(atom_getfloat(&list[2]), 3.5);
    EXPECT_FALSE(dictionary_hasentry(prefs, gensym("politeautocompletion")));
    object_free(whole);

    // After shut-down the file read at start-up is gone.
    preferences_shutdown();
    // TearDown shuts the store down once more after this, so two shut-downs in a row have to work.
    EXPECT_NE(preferences_getatomforkey("pst_unknown", &a), 0);
}

TEST_F(PreferencesStore, DefinitionFlagsDecideWhatIsWrittenAndShown) {
    object *plain = preferences_define("pst_plain", "long", "Plain", "text", "Testing", 0,
                                       nullptr, nullptr, 0);
    object *hidden = preferences_define("pst_hidden", "long", "Hidden", nullptr, nullptr, 0,
                                        nullptr, nullptr, PREFERENCES_FLAG_INVISIBLE);
    object *unsaved = preferences_define("pst_unsaved", "long", nullptr, nullptr, nullptr, 0,
                                         nullptr, nullptr, PREFERENCES_FLAG_DONTSAVE);
    ASSERT_TRUE(plain && hidden && unsaved);
    EXPECT_STREQ(object_attr_getsym(plain, gensym("label"))->name, "Plain");
    EXPECT_STREQ(object_attr_getsym(plain, gensym("category"))->name, "Testing");
    EXPECT_STREQ(object_attr_getsym(plain, gensym("style"))->name, "text");
    EXPECT_EQ(object_attr_getlong(hidden, gensym("invisible")), 1);
    // The mark for saving is itself an attribute of the preference, and here it is absent
    // altogether rather than set to 0.
    EXPECT_EQ(object_attr_get(unsaved, gensym("save")), nullptr);

    // A label or category with spaces is one symbol, shown without the
    // double quotes of its text form, also when given in that form.
    object *spaced = preferences_define("pst_spaced", "long", "Refresh Rate (ms)", nullptr,
                                        "\"Files and Folders\"", 0, nullptr, nullptr, 0);
    EXPECT_STREQ(object_attr_getsym(spaced, gensym("label"))->name, "Refresh Rate (ms)");
    EXPECT_STREQ(object_attr_getsym(spaced, gensym("category"))->name, "Files and Folders");

    // Defined again without the hidden flag, the preference shows again.
    preferences_define("pst_hidden", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0);
    // Read through the pointer from the first definition: defining a name again changes the
    // existing attribute and does not replace it.
    EXPECT_EQ(object_attr_getlong(hidden, gensym("invisible")), 0);
    // Hidden once more, so that the check of the file below covers a preference that is both
    // hidden and saved.
    preferences_define("pst_hidden", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                       PREFERENCES_FLAG_INVISIBLE);

    preferences_startup();
    qor::preferences_savenow();
    dictionary *whole = nullptr;
    dictionary *prefs = written(&whole);
    ASSERT_NE(prefs, nullptr);
    EXPECT_TRUE(dictionary_hasentry(prefs, gensym("pst_plain")));
    // Being hidden and being saved are independent: this one is written although the window does
    // not show it.
    EXPECT_TRUE(dictionary_hasentry(prefs, gensym("pst_hidden")));
    EXPECT_FALSE(dictionary_hasentry(prefs, gensym("pst_unsaved")));
    object_free(whole);
}

TEST_F(PreferencesStore, ABurstOfChangesIsWrittenOnceAfterTheQueueRuns) {
    preferences_define("pst_burst", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0);
    preferences_define("pst_quiet", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                       PREFERENCES_FLAG_DONTSAVE);
    preferences_startup();
    told.clear();

    // A change to an unsaved preference must not schedule a write. That no file exists afterwards
    // also shows that start-up alone does not create one.
    preferences_setlong("pst_quiet", 4);
    qor::test::drain_queues();
    EXPECT_EQ(saves(), 0);
    EXPECT_FALSE(fs::exists(settings + "/qorpreferences.qorpref"));

    // Each of the five changes asks for a save, but they must share a single one. The file then
    // holds 5, the value at the time of writing, and not the 1 that was current when the save was
    // first asked for.
    for (qlong v = 1; v <= 5; ++v)
        preferences_setlong("pst_burst", v);
    EXPECT_EQ(saves(), 0); // not before the main queue runs
    qor::test::drain_queues();
    EXPECT_EQ(saves(), 1);
    dictionary *whole = nullptr;
    dictionary *prefs = written(&whole);
    ASSERT_NE(prefs, nullptr);
    atom a;
    ASSERT_EQ(dictionary_getatom(prefs, gensym("pst_burst"), &a), 0);
    EXPECT_EQ(atom_getlong(&a), 5);
    object_free(whole);
}

TEST_F(PreferencesStore, AMissingOrMalformedFileLeavesTheDefaultsAndIsReplaced) {
    struct Case {
        const char *name;
        const char *text; // null: no file
        bool complains;
    };
    // The first bad file breaks off in the middle and the second is valid JSON of the wrong shape,
    // and both must be reported. A well-formed file without the "preferences" key is passed over
    // quietly.
    const Case cases[] = {
        {"missing", nullptr, false},
        {"not JSON", "{\"preferences\": {\"overdrive\": ", true},
        {"an array", "[1, 2]", true},
        {"no preferences key", R"({"other":{"overdrive":1}})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the file that the previous case wrote when it shut down, so that the
        // "missing" case and the others start from their own state.
        fs::remove_all(settings);
        if (c.text)
            put_file(c.text);
        // Set away from its default first, so the 0 expected below proves that start-up put the
        // default back. In the last case the file also has overdrive as 1, but under another key,
        // where it must be ignored.
        object_attr_setchar(app, gensym("overdrive"), 1);
        told.clear();
        PostCapture posts;
        preferences_startup();
        EXPECT_EQ(object_attr_getchar(app, gensym("overdrive")), 0); // the built-in default
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, 1);
        EXPECT_EQ(posts.contains("qorpreferences.qorpref"), c.complains);
        atom a;
        EXPECT_NE(preferences_getatomforkey("overdrive", &a), 0);
        preferences_shutdown(); // written at quit even when nothing changed
        dictionary *whole = nullptr;
        EXPECT_NE(written(&whole), nullptr) << file_text();
        // Checked apart from the result above, since a file that parses but lacks the inner
        // dictionary still leaves something to free.
        if (whole)
            object_free(whole);
    }
}

TEST_F(PreferencesStore, AFailedWriteKeepsThePreviousFile) {
    preferences_define("pst_kept", "long", nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0);
    preferences_startup();
    preferences_setlong("pst_kept", 1);
    qor::preferences_savenow();
    const std::string before = file_text();
    // Makes sure there is a real earlier file. Otherwise the comparisons below could succeed on
    // two empty texts.
    ASSERT_NE(before.find("pst_kept"), std::string::npos);

    struct Fault {
        const char *name;
        void (*apply)(qor::FileCalls &);
    };
    // The two faults strike at different stages: the first stops the bytes from being written, the
    // second lets them be written but keeps the finished file from taking its place. The lambdas
    // capture nothing, so they convert to plain function pointers.
    const Fault faults[] = {
        {"write", [](qor::FileCalls &f) {
             f.write = [](int, const void *, size_t) -> ssize_t {
                 errno = ENOSPC;
                 return -1;
             };
         }},
        {"rename", [](qor::FileCalls &f) {
             f.rename = [](const char *, const char *) {
                 errno = EACCES;
                 return -1;
             };
             // Both renaming entries fail, so the outcome does not depend on which one the writer
             // uses.
             f.rename_noreplace = f.rename;
         }},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        // The live value now differs from the 1 on disk, so a write that got through would change
        // the file's text.
        preferences_setlong("pst_kept", 2);
        told.clear();
        PostCapture posts;
        {
            // A copy of the call table is altered and is in force only within this block, so the
            // real calls are back before the results are checked.
            qor::FileCalls calls = qor::file_calls();
            fault.apply(calls);
            qor::ScopedFileCalls scoped(calls);
            qor::preferences_savenow();
        }
        EXPECT_TRUE(posts.contains("writing qorpreferences.qorpref"));
        EXPECT_EQ(file_text(), before);
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(settings))
            names.push_back(e.path().filename().string());
        // The settings folder must hold the preference file alone, so a failed attempt may not
        // leave a partly written or unrenamed file behind.
        EXPECT_EQ(names, std::vector<std::string>{"qorpreferences.qorpref"});
    }
}

// The option preferences and the restored values their definers receive.
char option_byte = 0;
std::vector<int> option_heard;
void option_notify(object *, int8_t value) { option_heard.push_back(value); }

std::vector<qlong> setter_heard;
// Notes the value and then hands it to the standard setter, so the attribute still stores it. The
// count is checked first because a call without atoms has no element to read.
qerr recording_setter(void *target, object *attr, qlong argc, atom *argv) {
    if (argc > 0)
        setter_heard.push_back(atom_getlong(argv));
    return attribute_method_set(target, attr, argc, argv);
}

TEST_F(PreferencesStore, OptionPreferencesFollowTheirModulesByte) {
    option_byte = 0;
    option_heard.clear();
    object *attr = preferences_defineoption("pst_option", "An Option", "Testing", &option_byte,
                                            qor::as_method(option_notify), 0);
    ASSERT_NE(attr, nullptr);
    EXPECT_STREQ(object_attr_getsym(attr, gensym("style"))->name, "onoff");
    preferences_setlong("pst_option", 1);
    EXPECT_EQ(option_byte, 1);
    // The byte is changed directly, behind the preference's back. Reading the preference gives 7
    // because it reads the byte itself, and the notification is not called for it.
    option_byte = 7;
    EXPECT_EQ(preferences_getchar("pst_option"), 7);
    preferences_setlong("pst_option", 200); // the low byte, read back signed
    // 200 does not fit a signed byte: its eight bits read back as 200 - 256 = -56. The
    // notification receives the same -56, not 200.
    EXPECT_EQ(preferences_getlong("pst_option"), -56);
    EXPECT_EQ(option_heard, (std::vector<int>{1, -56}));
}

TEST_F(PreferencesStore, ValuesRestoredBeforeTheirDefinitionReachTheDefiner) {
    put_file(R"({"preferences":{"pst_late_option":1,"pst_late_value":42}})");
    // Neither key has a definition yet, so start-up can only keep the values 1 and 42 until a
    // module claims them.
    preferences_startup();
    option_byte = 0;
    option_heard.clear();
    setter_heard.clear();

    // Defining the option delivers the restored 1 at once, both into the byte and through the
    // notification, although nothing is set here.
    preferences_defineoption("pst_late_option", "Late", nullptr, &option_byte,
                             qor::as_method(option_notify), 0);
    EXPECT_EQ(option_byte, 1);
    EXPECT_EQ(option_heard, std::vector<int>{1});
    // Clearing the byte makes the preference read 0, which shows that it now reads the module's
    // byte and no longer the value kept from start-up.
    option_byte = 0;
    EXPECT_EQ(preferences_getlong("pst_late_option"), 0);
    // It shows in the window now that a module defined it.
    EXPECT_EQ(object_attr_attr_getlong(app, gensym("pst_late_option"), gensym("invisible")), 0);

    preferences_define("pst_late_value", "long", nullptr, nullptr, nullptr, 0, nullptr,
                       qor::as_method(recording_setter), 0);
    // The setter is called once during the definition, with the restored value. The change to 43
    // below then goes through the same setter.
    EXPECT_EQ(setter_heard, std::vector<qlong>{42});
    preferences_setlong("pst_late_value", 43);
    EXPECT_EQ(setter_heard, (std::vector<qlong>{42, 43}));
}

// A small class whose attributes carry defaults, as the object-defaults
// store writes it.
struct Defaulted {
    // The object header must come first, as the attributes below are found by their offset from
    // the start of the whole struct.
    object ob;
    qlong a, b, c;
};

TEST_F(PreferencesStore, NonDefaultModeLeavesOutClassDefaults) {
    static qorclass *c = [] {
        qorclass *k = class_new("pst_defaulted", nullptr, nullptr, sizeof(Defaulted), nullptr, 0);
        class_addattr(k, attr_offset_new(gensym("a"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Defaulted, a)));
        class_addattr(k, attr_offset_new(gensym("b"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Defaulted, b)));
        class_addattr(k, attr_offset_new(gensym("c"), gensym("long"), 0, nullptr, nullptr,
                                         offsetof(Defaulted, c)));
        // Defaults are given as text and parsed to the attribute's type. Only a and b get one,
        // which leaves c as the case without a default.
        class_attr_addattr_parse(k, gensym("a"), gensym("default"), gensym("long"), 0, "5");
        class_attr_addattr_parse(k, gensym("b"), gensym("default"), gensym("long"), 0, "7");
        class_register(gensym("nobox"), k);
        // Comes last, once the attributes, their defaults and the registration are in place.
        class_buildprototype(k);
        return k;
    }();
    auto *x = static_cast<Defaulted *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    x->a = 5; // its default
    x->b = 8; // not its default
    x->c = 0; // no default to compare with

    struct Case {
        qlong mode;
        std::vector<const char *> present, absent;
    };
    // In the second mode a is left out because 5 equals its default, and b stays because 8 differs
    // from 7. c stays even though it is 0, since without a default there is nothing it could
    // match.
    const Case cases[] = {
        {qor::PREFERENCES_WRITE_ALL, {"a", "b", "c"}, {}},
        {qor::PREFERENCES_WRITE_ALL | qor::PREFERENCES_WRITE_NONDEFAULT, {"b", "c"}, {"a"}},
        {0, {}, {"a", "b", "c"}}, // nothing of it is marked for saving
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mode);
        // The name passed here becomes the top-level key of the text. The returned handle belongs
        // to the caller and can be freed as soon as the text is parsed.
        handle text = qor::preferences_savetohandle(&x->ob, "defaults", k.mode);
        ASSERT_NE(text, nullptr);
        dictionary *whole = dictionary_fromjson(*text);
        sysmem_freehandle(text);
        object *sub = nullptr;
        ASSERT_EQ(dictionary_getdictionary(whole, gensym("defaults"), &sub), 0);
        auto *d = reinterpret_cast<dictionary *>(sub);
        for (const char *name : k.present)
            EXPECT_TRUE(dictionary_hasentry(d, gensym(name))) << name;
        for (const char *name : k.absent)
            EXPECT_FALSE(dictionary_hasentry(d, gensym(name))) << name;
        // Frees the inner dictionary too, so it has to follow the last look at `d`.
        object_free(whole);
    }
    object_free(x);
}

} // namespace
