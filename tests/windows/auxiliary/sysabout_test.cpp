// The About window: one object, a patcher made from dictionaries shown
// locked in a fixed window centred on the first display's work area, the
// same window brought back while it exists and a new one built after it
// was closed; the version line names this build's platform; product
// texts go into the boxes as single values.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>
#include "tests/windows/auxiliary/auxiliary_window_fixture.h"

#include "boxes/objectbox/placeholder_box.h"
#include "patcher/patchers/patcher_object.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/auxiliary/sysabout.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/attrprops.h"
#include "qor/patcher.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qor::test::window;

class About : public OnPrivateDisplay<> {
protected:
    void SetUp() override {
        OnPrivateDisplay::SetUp();
        jpatcher_initclass();
        jwind_initclass();
    }
    static void TearDownTestSuite() {
        if (t_sysabout *x = qor::sysabout_instance())
            object_free(x);
        qor::sysabout_setcredits(nullptr);
        OnPrivateDisplay::TearDownTestSuite();
    }
    static object *patcher() {
        t_sysabout *x = qor::sysabout_instance();
        return x ? x->a_patcher : nullptr;
    }
    static object *window_of(object *p) {
        object *view = jpatcher_get_firstview(p);
        return view ? jwind_findassoc(view) : nullptr;
    }
    static void close_window() {
        object *p = patcher();
        ASSERT_NE(p, nullptr);
        object_method(p, gensym("wclose"));
        pump_for(50);
    }
    static void pump_for(int ms) {
        const auto end = juce::Time::getMillisecondCounter() + juce::uint32(ms);
        while (juce::Time::getMillisecondCounter() < end)
            juce::dispatchNextMessageOnSystemQueue(true);
    }
    // The boxes in the order made (the patcher lists the newest first):
    // class (the class a placeholder stands for) and text.
    struct Made {
        std::string classname, text;
    };
    static std::vector<Made> boxes(object *p) {
        std::vector<Made> out;
        for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            object *o = jbox_get_object(b);
            Made m{object_classname(o)->name, ""};
            if (m.classname == "juibogus")
                m.classname = reinterpret_cast<juibogus *>(o)->realclass->name;
            qlong ac = 0;
            atom *av = nullptr;
            if (object_attr_getvalueof(o, gensym("text"), &ac, &av) == QERR_NONE && ac == 1 &&
                atom_gettype(av) == ATOM_SYM) {
                m.text = atom_getsym(av)->name;
            } else {
                qlong n = 0;
                char *text = nullptr;
                if (object_attr_gettext(o, gensym("text"), &n, &text) == QERR_NONE && text) {
                    m.text = text;
                    sysmem_freeptr(text);
                }
            }
            if (av)
                sysmem_freeptr(av);
            out.insert(out.begin(), m);
        }
        return out;
    }
};

TEST_F(About, TheVersionLineNamesThisPlatformAndTheSupportInformationSharesIt) {
    char line[qor::sysabout_versionsize];
    std::memset(line, 'x', sizeof line);
    sysabout_getversion(line);
    const std::string version(line);
    EXPECT_EQ(version.rfind("Version ", 0), 0u) << version;
    EXPECT_NE(version.find(" (64-bit linux)"), std::string::npos) << version;
    EXPECT_EQ(version.find("mac"), std::string::npos) << version;

    auto *info = reinterpret_cast<dictionary *>(gensym("#qor:supportinfo")->thing);
    ASSERT_NE(info, nullptr);
    symbol *value = nullptr;
    ASSERT_EQ(dictionary_getsym(info, gensym("version"), &value), QERR_NONE);
    EXPECT_EQ(std::string(value->name), version);
    // The keyed word older documents test for stays.
    ASSERT_EQ(dictionary_getsym(info, gensym("platform"), &value), QERR_NONE);
    EXPECT_STREQ(value->name, "mac");
}

TEST_F(About, TheWindowIsFixedLockedCentredAndComesBackUntilClosed) {
    // The application's "about" reaches the window.
    object_method(gensym("qor")->thing, gensym("about"));
    object *first = patcher();
    ASSERT_NE(first, nullptr);
    object *window = window_of(first);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(jpatcher_get_locked(first), 1);
    EXPECT_EQ(jpatcher_get_noedit(first), 1);
    EXPECT_EQ(object_attr_getsym(first, gensym("toolbarid")), gensym(""));
    for (const char *flag : {"haszoom", "hasminimize", "hasgrow"})
        EXPECT_EQ(object_attr_getlong(window, gensym(flag)), 0) << flag;
    EXPECT_EQ(object_attr_getlong(window, gensym("visible")), 1);

    qrect area{}, rect{};
    jmonitor_getdisplayrect(1, 0, &area);
    ASSERT_EQ(object_attr_getdouble_array(first, gensym("defrect"), 4, &rect.x), 4);
    EXPECT_EQ(rect.width, 492);
    EXPECT_EQ(rect.height, 444);
    EXPECT_NEAR(rect.x, area.x + area.width / 2 - 246, 1);
    EXPECT_NEAR(rect.y, area.y + area.height / 2 - 222, 1);

    // The owner's commands are off while it is in front.
    object *view = jpatcher_get_firstview(first);
    EXPECT_EQ(object_attr_getobj(view, gensym("owner")), &qor::sysabout_instance()->a_ob);
    qlong checked = 0;
    EXPECT_EQ(qlong(object_method(qor::sysabout_instance(), gensym("updatecommand"),
                                  gensym("clear"), &checked)),
              0);
    EXPECT_EQ(checked, 1);

    object *again = sysabout_show();
    EXPECT_EQ(again, &qor::sysabout_instance()->a_ob) << "one About object";
    EXPECT_EQ(patcher(), first);
    EXPECT_EQ(window_of(first), window) << "the same window comes back";

    close_window();
    EXPECT_EQ(patcher(), nullptr) << "closing frees the patcher, and the object forgets it";
    sysabout_show();
    ASSERT_NE(patcher(), nullptr) << "the next show builds it again";
    EXPECT_NE(window_of(patcher()), nullptr);
    close_window();
}

TEST_F(About, ProductTextsAreSingleValuesSoNoneAddsAnAttribute) {
    const char *credits = "Thanks @fontsize 99 \"quoted\" ; qor quit";
    if (patcher())
        close_window();
    qor::sysabout_setcredits(credits);
    sysabout_show();
    object *p = patcher();
    ASSERT_NE(p, nullptr);
    const std::vector<Made> made = boxes(p);
    ASSERT_EQ(made.size(), 5u);
    char version[qor::sysabout_versionsize];
    sysabout_getversion(version);
    const struct {
        const char *classname, *text;
    } expected[] = {{"svgcolor", nullptr}, // made last, sent behind the texts
                    {"comment", version},
                    {"textbutton", "Copy support information to clipboard"},
                    {"message", "; qor copysupportinfotoclipboard"},
                    {"comment", credits}};
    // "comment" and "svgcolor" stand as placeholders until their classes
    // are registered in the box namespace; either way the class named is
    // the one asked for.
    for (size_t i = 0; i < made.size(); i++) {
        EXPECT_EQ(made[i].classname, expected[i].classname) << i;
        if (expected[i].text)
            EXPECT_EQ(made[i].text, expected[i].text) << i;
    }
    for (object *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        EXPECT_NE(object_attr_getfloat(jbox_get_object(b), gensym("fontsize")), 99.0);
    close_window();
    qor::sysabout_setcredits(nullptr);
}

} // namespace
