// Named interface colours and theme files: how entries become colours,
// who hears a change, what a saved theme holds and in what order, and
// what a load answers so that the caller knows whether to look further.
#include "styles/colors/jcolor.h"
#include "styles/colors/jcolor_theme.h"
#include "styles/inheritance/default_style.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/registry.h"
#include "qor/sysmem.h"
#include "qor/symbol.h"

#include "core/classes/class_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Receives notices from the colour table. The class is made by size alone, so no C++ constructor
// runs on an instance; that is why the list is a plain pointer to a vector the test owns.
struct Watcher {
    object ob;
    std::vector<std::string> *heard;
};

// Writes one line per notice: the message name, a space, then the name in data. A notice without a
// message is written as "(null)", which is what a changed colour sends.
void watcher_notify(Watcher *x, symbol *, symbol *message, void *, void *data) {
    x->heard->push_back(std::string(message ? message->name : "(null)") + " " +
                        (data ? static_cast<symbol *>(data)->name : "(none)"));
}

qorclass *watcher_class() {
    // Built on the first call and kept, so the class name is registered once however many tests
    // ask for it.
    static qorclass *c = [] {
        qorclass *k = class_new("jcolor_test_watcher", nullptr, nullptr, sizeof(Watcher), nullptr, 0);
        class_addmethod(k, as_method(watcher_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

dictionary *entry(const char *text) { return dictionary_fromjson(text); }

class Colors : public ::testing::Test {
protected:
    // The colour table and the style defaults are shared by the whole process, and the theme tests
    // change both. They are emptied before and after each test, so no test depends on the order of
    // the run.
    void SetUp() override {
        boot();
        jcolor_clear();
        style_resetdefault();
    }
    void TearDown() override {
        jcolor_clear();
        style_resetdefault();
    }
    jrgba on(const char *id) {
        // Starts from -1, which no test defines as a component, and ignores the error code. A name
        // missing from the table therefore reads as -1 and fails a comparison.
        jrgba c = {-1, -1, -1, -1};
        jcolor_getcolor(gensym(id), &c, nullptr);
        return c;
    }
};

TEST_F(Colors, EntriesBecomeColours) {
    // Each entry is paired with the colour it must give. The integer 255 becomes 1, while 0.5
    // stays 0.5; three components get alpha 1; a missing or two-number colour becomes opaque
    // black.
    struct Case {
        const char *json;
        jrgba on;
        bool has_off;
    } cases[] = {
        {R"({"id":"c","oncolor":[255,0,0]})", {1, 0, 0, 1}, false},
        {R"({"id":"c","oncolor":[0.5,0.5,0.5]})", {0.5, 0.5, 0.5, 1}, false},
        {R"({"id":"c","oncolor":[0.1,0.2,0.3,0.4],"offcolor":[1.0,1.0,1.0,1.0]})",
         {0.1, 0.2, 0.3, 0.4}, true},
        {R"({"id":"c"})", {0, 0, 0, 1}, false},
        {R"({"id":"c","oncolor":[0.5,0.5]})", {0, 0, 0, 1}, false},
    };
    for (const Case &c : cases) {
        jcolor_clear();
        dictionary *d = entry(c.json);
        ASSERT_NE(d, nullptr) << c.json;
        jcolor_fromdictionary(d);
        // Freed before the colour is read, so the table must hold its own values and not point
        // into the entry.
        object_free(d);
        const jrgba got = on("c");
        EXPECT_DOUBLE_EQ(got.red, c.on.red) << c.json;
        EXPECT_DOUBLE_EQ(got.green, c.on.green) << c.json;
        EXPECT_DOUBLE_EQ(got.blue, c.on.blue) << c.json;
        EXPECT_DOUBLE_EQ(got.alpha, c.on.alpha) << c.json;
        // 7 marks an untouched struct. Passing null for the on colour asks for the off colour
        // alone, and the call still answers QERR_NONE when there is none to give.
        jrgba off = {7, 7, 7, 7};
        EXPECT_EQ(jcolor_getcolor(gensym("c"), nullptr, &off), QERR_NONE);
        EXPECT_EQ(off.red != 7, c.has_off) << "the caller's off colour stays without one";
    }
    // An entry without an id has no name to be found by. The lookup after it, for a name that was
    // not defined, must answer with an error and leave the caller's colour alone.
    dictionary *anonymous = entry(R"({"oncolor":[1,1,1]})");
    jcolor_fromdictionary(anonymous);
    object_free(anonymous);
    jrgba untouched = {7, 7, 7, 7};
    EXPECT_EQ(jcolor_getcolor(gensym("nothing"), &untouched, nullptr), QERR_GENERIC);
    EXPECT_EQ(untouched.red, 7);
}

TEST_F(Colors, AttachedObjectsHearEveryChangeOfAKnownColour) {
    std::vector<std::string> heard;
    auto *w = static_cast<Watcher *>(object_alloc(watcher_class()));
    w->heard = &heard;
    ASSERT_EQ(object_attach_byptr_register(w, jcolor_notifier(), gensym("nobox")), QERR_NONE);
    dictionary *d = entry(R"({"id":"toolbar_background_active","oncolor":[0,0,0,1]})");
    jcolor_fromdictionary(d);
    object_free(d);
    // Two notices are expected: one from the entry that defined the colour, one from this grey.
    // Setting an unknown name sends none and does not create the colour either.
    const jrgba grey = {0.5, 0.5, 0.5, 1};
    jcolor_setcolor(gensym("toolbar_background_active"), &grey, nullptr);
    jcolor_setcolor(gensym("unknown_colour"), &grey, nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"(null) toolbar_background_active",
                                               "(null) toolbar_background_active"}));
    EXPECT_DOUBLE_EQ(on("toolbar_background_active").red, 0.5);
    EXPECT_EQ(jcolor_getcolor(gensym("unknown_colour"), nullptr, nullptr), QERR_GENERIC);
    // Detached before it is freed, and while the vector it writes to still exists.
    object_detach_byptr(w, jcolor_notifier());
    object_free(w);
}

TEST_F(Colors, SavedThemeListsColoursByNameAndLoadsBack) {
    TempFolder folder("qor_theme");
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), QERR_NONE);
    EXPECT_EQ(jcolor_savetheme("empty.qortheme", path, 2), QERR_GENERIC) << "empty table";
    for (const char *json : {R"({"id":"zeta","oncolor":[0.1,0.1,0.1,1.0]})",
                             R"({"id":"alpha","oncolor":[0.2,0.2,0.2,1.0],"offcolor":[0.3,0.3,0.3,1.0],"label":"A","category":"K"})"}) {
        dictionary *d = entry(json);
        jcolor_fromdictionary(d);
        object_free(d);
    }
    ASSERT_EQ(jcolor_savetheme("mine.qortheme", path, 2), QERR_NONE);
    const std::string text = folder.text("mine.qortheme");
    // zeta was defined first, so finding alpha ahead of it shows that the file is sorted by name
    // and not by order of definition.
    const size_t alpha = text.find("\"alpha\""), zeta = text.find("\"zeta\"");
    ASSERT_NE(alpha, std::string::npos) << text;
    ASSERT_NE(zeta, std::string::npos) << text;
    EXPECT_LT(alpha, zeta);
    EXPECT_NE(text.find("styledefaults"), std::string::npos);
    // zeta comes last, so an off colour found after its name could only be its own; alpha's stands
    // before it.
    EXPECT_EQ(text.find("offcolor", zeta), std::string::npos) << "no off colour, none written";

    // Emptied first, so the values read below can come from the file alone. The load is asked
    // about the style defaults with flag 2, yet the colours arrive as well.
    jcolor_clear();
    EXPECT_EQ(jcolor_loadtheme("mine.qortheme", path, 2), QERR_NONE);
    EXPECT_DOUBLE_EQ(on("alpha").red, 0.2);
    EXPECT_DOUBLE_EQ(on("zeta").red, 0.1);
    EXPECT_EQ(jcolor_lookup(gensym("alpha"))->label, gensym("A"));
}

TEST_F(Colors, LoadAnswersWhetherThePartAskedForWasThere) {
    TempFolder folder("qor_theme");
    folder.put("colours.qortheme", R"({"colors":[{"id":"x","oncolor":[1.0,0.0,0.0,1.0]}, 3]})");
    folder.put("styles.qortheme", R"({"styledefaults":{"bgcolor":[0.25,0.25,0.25,1.0]}})");
    folder.put("broken.qortheme", R"({"colors": [)");
    int16_t path = 0;
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &path, nullptr), QERR_NONE);
    // Flag 0 asks whether there were colours, flag 2 whether there were style defaults. The
    // colours file thus succeeds with 0 and fails with 2, and the styles file the other way round.
    struct Case {
        const char *file;
        qlong flags;
        bool loaded;
    } cases[] = {
        {"colours.qortheme", 0, true},   {"colours.qortheme", 2, false},
        {"styles.qortheme", 2, true},    {"styles.qortheme", 0, false},
        {"broken.qortheme", 2, false},   {"missing.qortheme", 2, false},
    };
    for (const Case &c : cases) {
        // A fresh capture for each row keeps the message about the broken file out of the next
        // one. A missing file must fail without that message.
        PostCapture posts;
        EXPECT_EQ(jcolor_loadtheme(c.file, path, c.flags) == QERR_NONE, c.loaded)
            << c.file << " flags " << c.flags;
        EXPECT_EQ(posts.contains("not a theme file"), std::string(c.file) == "broken.qortheme")
            << c.file;
    }
    EXPECT_DOUBLE_EQ(on("x").red, 1.0) << "a non-dictionary element is skipped";
    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(style_getdefaultvalue(gensym("bgcolor"), &argc, &argv), QERR_NONE);
    ASSERT_EQ(argc, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(argv), 0.25);
    // The atoms were allocated for the caller, which has to release them.
    sysmem_freeptr(argv);
}

} // namespace
} // namespace qor::test
