// The "themecolor" object: what it reports, what it sets, what it ignores,
// and the order of its outlets when its colour changes.
#include "styles/colors/jcolor.h"
#include "styles/colors/themecolor.h"
#include "support/atom_builders.h"
#include "support/boot.h"
#include "support/class_helpers.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/inout.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Stands at the far end of an outlet. Both instances write to one shared log and mark their lines
// with their side, so the log also shows which outlet fired first.
struct Heard {
    object ob;
    std::vector<std::string> *log;
    const char *side;
};

void heard_bang(Heard *x) { x->log->push_back(std::string(x->side) + " bang"); }

// Puts "f" before each float, so the text shows the type as well as the value: a float 1 gives
// "f1", an integer 1 would give "1".
void heard_list(Heard *x, symbol *, qlong argc, atom *argv) {
    std::string line = std::string(x->side) + " list";
    for (qlong i = 0; i < argc; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, " %s%g", atom_gettype(argv + i) == ATOM_FLOAT ? "f" : "",
                      atom_getfloat(argv + i));
        line += number;
    }
    x->log->push_back(line);
}

qorclass *heard_class() {
    static qorclass *c = [] {
        // Instances are sized for the struct but not constructed, so SetUp fills in log and side
        // by hand before an outlet is connected.
        qorclass *k = class_new(unique_name("tc_", "heard").c_str(), nullptr, nullptr, sizeof(Heard),
                                nullptr, 0);
        class_addmethod(k, M(heard_bang), "bang", 0);
        class_addmethod(k, M(heard_list), "list", ATOM_GIMME, 0);
        return k;
    }();
    return c;
}

class ThemeColor : public ::testing::Test {
protected:
    void SetUp() override {
        boot();
        jcolor_clear();
        themecolor_initclass();
        define("tc_red", {1, 0, 0, 1});
        // An object made without a name listens to this colour, so it has to exist for its change
        // to be heard.
        define("toolbar_background_active", {0.5, 0.5, 0.5, 1});
        for (int i = 0; i < 2; ++i) {
            ears[i] = static_cast<Heard *>(object_alloc(heard_class()));
            ears[i]->log = &log;
            ears[i]->side = i == 0 ? "left" : "right";
        }
    }
    void TearDown() override {
        // The objects go first, because their outlets are connected to the ears that are freed
        // after them.
        for (object *x : made)
            object_free(x);
        for (Heard *e : ears)
            object_free(e);
        jcolor_clear();
    }
    // Gives the same value as on and off colour; the tests here read the on colour only.
    void define(const char *id, jrgba on) { jcolor_new(gensym(id), &on, &on, 0, nullptr, nullptr); }
    // Makes the object as a patcher would from typed arguments, then connects outlet 0 to the left
    // ear and outlet 1 to the right. It is listed in made so that TearDown frees it.
    object *make(std::vector<atom> args) {
        auto *x = static_cast<object *>(
            object_new_typed(gensym("box"), gensym("themecolor"), qlong(args.size()), args.data()));
        if (!x)
            return nullptr;
        made.push_back(x);
        outlet_add(outlet_nth(x, 0), ears[0]);
        outlet_add(outlet_nth(x, 1), ears[1]);
        return x;
    }
    // The selector goes out as given, so a colour's name can be sent as a message just like "bang"
    // or "list".
    void send(object *x, const char *selector, std::vector<atom> args = {}) {
        typedmess(x, gensym(selector), int16_t(args.size()), args.data());
    }
    jrgba on(const char *id) {
        jrgba c = {-1, -1, -1, -1};
        jcolor_getcolor(gensym(id), &c, nullptr);
        return c;
    }

    Heard *ears[2] = {};
    std::vector<object *> made;
    std::vector<std::string> log;
};

TEST_F(ThemeColor, ReportsAsFourFloatsAndNothingForAnUnknownName) {
    object *x = make({S("tc_red")});
    ASSERT_NE(x, nullptr);
    // Three messages give two lines: bang reports the object's own colour, a colour name without
    // arguments reports that colour, and an unknown name says nothing.
    send(x, "bang");
    send(x, "toolbar_background_active");
    send(x, "tc_unknown");
    EXPECT_EQ(log, (std::vector<std::string>{"left list f1 f0 f0 f1", "left list f0.5 f0.5 f0.5 f1"}));
    log.clear();
    object *none = make({});
    send(none, "bang");
    EXPECT_TRUE(log.empty());
}

TEST_F(ThemeColor, OnlyFourNumbersSetAColour) {
    object *x = make({S("tc_red")});
    // The third number is an integer: integers and floats may be mixed. The order is red, green,
    // blue, alpha, so 0.375 ends up as alpha.
    send(x, "list", {F(0.125), F(0.25), L(0), F(0.375)});
    EXPECT_DOUBLE_EQ(on("tc_red").red, 0.125);
    EXPECT_DOUBLE_EQ(on("tc_red").alpha, 0.375);
    // One number too few, one too many, or a symbol among four. The same holds when the selector
    // is a colour name. If a row were accepted, red would read 0.9 instead of 0.125.
    const struct {
        const char *selector;
        std::vector<atom> args;
    } ignored[] = {
        {"list", {F(0.9), F(0.9), F(0.9)}},
        {"list", {F(0.9), F(0.9), F(0.9), F(0.9), F(0.9)}},
        {"list", {F(0.9), S("x"), F(0.9), F(0.9)}},
        {"tc_red", {F(0.9), F(0.9)}},
        {"tc_red", {F(0.9), F(0.9), S("x"), F(0.9)}},
    };
    for (const auto &row : ignored) {
        send(x, row.selector, row.args);
        EXPECT_DOUBLE_EQ(on("tc_red").red, 0.125) << row.selector << " " << row.args.size();
    }
    send(x, "toolbar_background_active", {F(0.25), F(0.25), F(0.25), F(1)});
    EXPECT_DOUBLE_EQ(on("toolbar_background_active").red, 0.25) << "a selector names a colour";
    object *none = make({});
    send(none, "list", {F(0.7), F(0.7), F(0.7), F(1)});
    EXPECT_DOUBLE_EQ(on("tc_red").red, 0.125) << "no colour named: nothing set";
}

// Both objects feed the same log. Changing tc_red must wake x alone, bang first and then its four
// floats; changing the toolbar colour must wake the nameless object alone, with just the bang.
TEST_F(ThemeColor, AChangeBangsTheRightOutletBeforeTheReport) {
    object *x = make({S("tc_red")});
    object *none = make({});
    ASSERT_TRUE(x && none);
    log.clear();
    const jrgba blue = {0, 0, 1, 1};
    jcolor_setcolor(gensym("tc_red"), &blue, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"right bang", "left list f0 f0 f1 f1"}));
    log.clear();
    jcolor_setcolor(gensym("toolbar_background_active"), &blue, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"right bang"})
        << "with no colour it bangs on the toolbar colour, and reports nothing";
}

TEST_F(ThemeColor, NameFromTheFirstArgumentOrTheAttribute) {
    object *plain = make({S("tc_red")});
    // The attribute form has no plain argument before it, so the name has to come from "@color"
    // itself.
    object *attr = make({S("@color"), S("toolbar_background_active")});
    object *number = make({L(3)});
    ASSERT_TRUE(plain && attr && number);
    EXPECT_EQ(object_attr_getsym(plain, gensym("color")), gensym("tc_red"));
    EXPECT_EQ(object_attr_getsym(attr, gensym("color")), gensym("toolbar_background_active"));
    EXPECT_EQ(object_attr_getsym(number, gensym("color")), gensym(""));
}

TEST_F(ThemeColor, AssistanceTexts) {
    object *x = make({});
    char text[512];
    // The first number picks the side, 1 for the inlet and 2 for an outlet; the second counts from
    // 0.
    const struct {
        qlong io, index;
        const char *text;
    } rows[] = {{1, 0, "list Sets Color, bang Reports Color"},
                {2, 0, "(list) Color Value"},
                {2, 1, "bang When Color Changes"}};
    for (const auto &row : rows) {
        // Emptied for each row, so text left by the row before cannot pass for an answer.
        text[0] = 0;
        object_method(x, gensym("assist"), nullptr, (void *)row.io, (void *)row.index, text);
        EXPECT_STREQ(text, row.text);
    }
}

TEST_F(ThemeColor, AFreedObjectHearsNothing) {
    object *x = make({S("tc_red")});
    object_free(x);
    // The object was freed by hand just above; left in made, it would be freed a second time by
    // TearDown.
    made.clear();
    log.clear();
    const jrgba blue = {0, 0, 1, 1};
    jcolor_setcolor(gensym("tc_red"), &blue, nullptr);
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace qor::test
