// The application object as start-up leaves it: its bindings, its values
// at creation, which attributes users may set, which messages are
// documented, the package build state and the "setoption" table.
#include "tests/runtime/application/application_fixture.h"

#include "core/legacy/legacy_creation.h"
#include "qor/application.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/dictionary.h"
#include "qor/pathlist.h"
#include "support/post_capture.h"

#include <cmath>

namespace {

using namespace qor::test;

using ApplicationClass = ApplicationTest;

// Start-up publishes its objects through the "thing" field of named symbols, so the checks look
// each one up by name as other code would. The assertions on null come before the class name is
// read, since that read needs a live object.
TEST_F(ApplicationClass, StartUpBindsTheApplicationAndItsCompanions) {
    EXPECT_EQ(gensym("qor")->thing, app);
    EXPECT_EQ(object_classname(app), gensym("qor"));
    EXPECT_EQ(qor::application_object_init(), app) << "made once";

    object *hash_n = gensym("#N")->thing;
    ASSERT_NE(hash_n, nullptr);
    EXPECT_EQ(object_classname(hash_n), gensym("qnew"));
    EXPECT_NE(hash_n, app);

    // Two symbols are bound to one placeholder object, so the second is compared by pointer and
    // not by class name alone.
    object *placeholder = gensym("plivet")->thing;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(gensym("wug")->thing, placeholder);
    EXPECT_EQ(object_classname(placeholder), gensym("plivetdummy"));

    // The symbol holds the address of the global variable, not the object it points to. A reader
    // must dereference once more, and so sees later changes of the variable.
    EXPECT_EQ(gensym("g_qor_newest")->thing, reinterpret_cast<object *>(&g_qor_newest));

    auto *info = reinterpret_cast<dictionary *>(gensym("#qor:supportinfo")->thing);
    ASSERT_NE(info, nullptr);
    symbol *value = nullptr;
    for (const auto &[key, expected] : {std::pair{"platform", "mac"}, std::pair{"arch", "x64"}}) {
        ASSERT_EQ(dictionary_getsym(info, gensym(key), &value), 0) << key;
        EXPECT_STREQ(value->name, expected);
    }
    ASSERT_EQ(dictionary_getsym(info, gensym("version"), &value), 0);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The number after "Version " is left open.
    EXPECT_EQ(std::string(value->name).rfind("Version ", 0), 0u) << value->name;
}

TEST_F(ApplicationClass, ANewApplicationHasItsCreationValuesNotTheDeclaredDefaults) {
    qor::ApplicationObject *x = record();
    EXPECT_EQ(x->eventinterval, 2);
    EXPECT_EQ(x->mixerlatency, 30.0);
    EXPECT_EQ(x->mixerramptime, 10.0);
    EXPECT_EQ(x->openqorzip, 1);
    EXPECT_EQ(x->scrollbarmode, 2);
    EXPECT_EQ(x->isruntime, 1);
    EXPECT_EQ(x->locked, 1);
    EXPECT_EQ(x->qorurlproxy, gensym(""));
    // The attribute's value and its declared "default" are separate: the object holds 0 while the
    // attribute's own "default" attribute says 12. Creation does not copy the one into the other.
    EXPECT_EQ(object_attr_getfloat(app, gensym("fontpanelfontsize")), 0.0);
    EXPECT_EQ(object_attr_attr_getlong(app, gensym("fontpanelfontsize"), gensym("default")), 12)
        << "declared for inspectors only";
    // The fields were read directly above; here the same two values come through the attribute
    // getters, which shows that both routes agree.
    EXPECT_EQ(object_attr_getsym(app, gensym("qorurlproxy")), gensym(""));
    EXPECT_EQ(object_attr_getlong(app, gensym("eventinterval")), 2);
}

TEST_F(ApplicationClass, UsersCannotSetTheFontPanelOrWindowAttributesByMessage) {
    struct Row {
        const char *name;
        qlong usercanset;
    };
    const Row rows[] = {
        {"activewindow", 0},  {"fontpanelfontname", 0}, {"fontpanelfontcolor", 0}, {"quitting", 0},
        {"eventinterval", 1}, {"mixerlatency", 1},      {"scrollbarmode", 1},      {"locked", 1}};
    for (const Row &row : rows) {
        EXPECT_EQ(object_attr_usercanset(app, gensym(row.name)), row.usercanset) << row.name;
        // "invisible" is expected on every row, also on those users may set, so being hidden and
        // being locked against messages are independent of each other.
        EXPECT_EQ(object_attr_attr_getlong(app, gensym(row.name), gensym("invisible")), 1)
            << row.name;
    }
    EXPECT_EQ(
        object_attr_attr_getlong(app, gensym("disablevirtualmidisources"), gensym("documented")),
        1);
}

TEST_F(ApplicationClass, DocumentationMarksFollowTheStickyEntryAndItsClearing) {
    struct Row {
        const char *selector;
        int mark; // -1: no mark at all
    };
    // The mark is the method's "undocumented" attribute, so 1 means undocumented and 0 means a
    // mark that is present but cleared. That differs from -1, where the attribute must not exist
    // at all.
    const Row rows[] = {
        {"preempt", 0},
        {"set", 1},
        {"checkpreempt", 0},
        {"quit", 0},
        {"quitnow", 1},
        {"debug", 0},
        {"crash", 1},
        {"stop", 1},
        {"setoption", 1},
        {"sendapppath", 0},
        {"getdefaultpatcherwidth", 0},
        {"buildcollective", -1},
        {"addfiletosearchpath", 1},
        {"makeqdev", 1},
        {"openqdev", 1},
        // Menu commands, whichever group of the table adds them.
        {"open", 1},
        {"newtable", 1},
        {"closeall", 1},
        {"listwindows", 1},
        {"updatecommand", 1},
        {"definecommand", 1},
        {"showwelcomescreen", 1},
        {"dspstatus", -1},
    };
    qorclass *c = object_class(app);
    for (const Row &row : rows) {
        method_object *m = class_getmethod_object(c, gensym(row.selector));
        ASSERT_NE(m, nullptr) << row.selector;
        object *mark = object_attr_get(m, gensym("undocumented"));
        // Presence is tested before the value: a -1 row ends here because there is nothing to
        // read, while a 0 row goes on and must find an attribute holding 0.
        if (row.mark < 0) {
            EXPECT_EQ(mark, nullptr) << row.selector;
            continue;
        }
        ASSERT_NE(mark, nullptr) << row.selector;
        EXPECT_EQ(object_attr_getlong(m, gensym("undocumented")), row.mark) << row.selector;
    }
}

TEST_F(ApplicationClass, PackageBuildStateIsProductionUnlessDevelopmentIsNamed) {
    auto state = [&] { return static_cast<symbol *>(object_method(app, gensym("getpbs"))); };
    EXPECT_EQ(state(), gensym("production"));
    send("setpbs", {S("development")});
    EXPECT_EQ(state(), gensym("development"));
    // The state is "development" when the unknown name arrives, so the answer "production" shows
    // that such a name resets the state instead of being ignored.
    send("setpbs", {S("beta")});
    EXPECT_EQ(state(), gensym("production"));
}

TEST_F(ApplicationClass, SetOptionTableAndItsShortForms) {
    PostCapture posts;
    send("setoption", {S("searchformissingfiles"), L(0)});
    // The flag is the inverse of the option: sending 0 turns exclusiveness on, sending 1 turns it
    // off.
    EXPECT_EQ(g_qor_collective_exclusive, 1) << "0 means only inside the open collective";
    send("setoption", {S("searchformissingfiles"), L(1)});
    EXPECT_EQ(g_qor_collective_exclusive, 0);

    send("setoption", {S("noloadbangdisable"), L(1)});
    EXPECT_EQ(noloadbangdisable_get(), 1);
    // The setter returns a pointer to the flag, so reading through it must already give the new
    // value. This also leaves the flag off for whatever runs next.
    EXPECT_EQ(*noloadbangdisable_set(0), 0) << "answers the flag's address";
    EXPECT_EQ(noloadbangdisable_get(), 0);

    // Errors so far are checked here because the console option below may post one of its own, and
    // the capture is cleared after it.
    EXPECT_FALSE(posts.contains("", POST_KIND_ERROR));
    // 0x100 is 256, whose low byte is 0, so a value that is not zero still turns the console off.
    send("setoption", {S("qorwindowvisible"), L(0x100)});
    EXPECT_EQ(object_attr_getlong(app, gensym("qoratstartup")), 0) << "the low byte";
    send("setoption", {S("qorwindowvisible"), L(1)});
    EXPECT_EQ(object_attr_getlong(app, gensym("qoratstartup")), 1);
    // Showing the console asks for its patcher, which this test's program
    // can make only when an earlier test loaded the patcher classes: an
    // error about it may come, and the console goes off again.
    send("setoption", {S("qorwindowvisible"), L(0)});
    // The loop at the end of the test goes through the captured lines, so it judges only what is
    // sent from here on.
    posts.clear();

    // The count is taken just before the option is sent and compared just after, so the test does
    // not depend on how many folders the search path holds.
    const qlong folders = path_listcount(*path_searchlist());
    send("setoption", {S("usesearchpath"), L(0)});
    EXPECT_EQ(path_listcount(*path_searchlist()), folders);

    // The flag is kept as 0 or 1, so 5 is stored as 1. It stays 1 during the malformed and unknown
    // messages below, so one of them clearing it would show.
    send("setoption", {S("cantclosetoplevelpatchers"), L(5)});
    EXPECT_EQ(g_qor_nocloseflag, 1);
    send("setoption", {S("cantclosetoplevelpatchers")}); // one atom: nothing happens
    send("setoption");
    send("setoption", {S("nosuchoption"), L(1)});
    EXPECT_EQ(g_qor_nocloseflag, 1);
    // The flag is a global that outlives this test, so it is put back to 0 at the end.
    send("setoption", {S("cantclosetoplevelpatchers"), L(0)});
    EXPECT_EQ(g_qor_nocloseflag, 0);
    for (const PostCapture::Line &line : posts.lines())
        EXPECT_NE(line.kind, POST_KIND_ERROR) << line.text;
}

TEST_F(ApplicationClass, IgnoredMessagesAreUnderstoodSilently) {
    PostCapture posts;
    send("v2");
    send("dsp", {S("start")});
    send("setqorwindowsize", {L(1), L(2), L(3), L(4)});
    send("db.search", {S("x")});
    send("buildcollective", {S("x")});
    send("granularity", {L(3)});
    EXPECT_TRUE(posts.lines().empty());
    // This last message proves that the capture is working: without it, the silence checked above
    // could also mean that nothing was being recorded.
    send("nosuchmessage");
    EXPECT_FALSE(posts.lines().empty()) << "an unknown message is still reported";
}

} // namespace
