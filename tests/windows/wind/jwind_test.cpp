// Window records: their attributes, the stack order that the class
// method "iterate" walks, "closeall" stopping at a window that refuses,
// and untitled names.
#include "windows/wind/jwind.h"

#include "core/classes/class_record.h"
#include "support/boot.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class JWind : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        jwind_initclass();
        jwind_closeall(); // no window of another test stays
    }
    void TearDown() override {
        for (qlong i = 0; i < jwind_getcount(); ++i)
            object_attr_setlong(jwind_getat(i), gensym("forbidclose"), 0);
        jwind_closeall();
    }

    static std::vector<std::string> titles() {
        std::vector<std::string> out;
        jwind_iterate(
            [](object *w, void *arg) -> qlong {
                static_cast<std::vector<std::string> *>(arg)->push_back(
                    object_attr_getsym(w, gensym("title"))->name);
                return 0;
            },
            &out);
        return out;
    }

    // Through the class method, as the patcher walk and the quit do.
    static method class_method_named(const char *name) {
        return class_method(class_findbyname(gensym("nobox"), gensym("jwind")), gensym(name));
    }
};

TEST_F(JWind, RecordsCarryWhatTheMenusAsk) {
    object *made = static_cast<object *>(object_new(gensym("nobox"), gensym("jwind")));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_attr_getlong(made, gensym("visible")), 1);
    EXPECT_EQ(object_attr_getlong(made, gensym("listwindow")), 1);
    EXPECT_STREQ(object_attr_getsym(made, gensym("title"))->name, "");
    EXPECT_EQ(jwind_gettopwindow(), made);
    EXPECT_EQ(object_method(made, gensym("canclose")), reinterpret_cast<void *>(qlong(1)));
    object_attr_setlong(made, gensym("forbidclose"), 1);
    EXPECT_EQ(object_method(made, gensym("canclose")), nullptr);
}

TEST_F(JWind, IterateWalksBottomToTopAndBringToFrontReorders) {
    t_jwind *a = jwind_new(gensym("a"), nullptr);
    jwind_new(gensym("b"), nullptr);
    jwind_new(gensym("c"), nullptr);
    EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c"}));
    object_method(a, gensym("bringtofront"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(jwind_gettopwindow(), &a->w_ob);

    std::vector<std::string> seen;
    method iterate = class_method_named("iterate");
    ASSERT_NE(iterate, reinterpret_cast<method>(method_false));
    auto record = [](object *w, void *arg) -> qlong {
        static_cast<std::vector<std::string> *>(arg)->push_back(
            object_attr_getsym(w, gensym("title"))->name);
        return 0;
    };
    reinterpret_cast<void *(*)(method, void *)>(reinterpret_cast<void (*)()>(iterate))(
        qor::as_method(static_cast<qlong (*)(object *, void *)>(record)), &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(JWind, AWindowClosedDuringTheWalkIsNotVisited) {
    jwind_new(gensym("a"), nullptr);
    t_jwind *b = jwind_new(gensym("b"), nullptr);
    jwind_new(gensym("c"), nullptr);
    struct Walk {
        t_jwind *victim;
        std::vector<std::string> seen;
    } walk{b, {}};
    jwind_iterate(
        [](object *w, void *arg) -> qlong {
            auto *state = static_cast<Walk *>(arg);
            state->seen.push_back(object_attr_getsym(w, gensym("title"))->name);
            if (state->victim) {
                object_free(state->victim);
                state->victim = nullptr;
            }
            return 0;
        },
        &walk);
    EXPECT_EQ(walk.seen, (std::vector<std::string>{"a", "c"}));
}

TEST_F(JWind, CloseAllStopsAtAWindowThatRefuses) {
    jwind_new(gensym("bottom"), nullptr);
    t_jwind *keeps = jwind_new(gensym("keeps"), nullptr);
    jwind_new(gensym("top"), nullptr);
    keeps->w_forbidclose = 1;
    method closeall = class_method_named("closeall");
    ASSERT_NE(closeall, reinterpret_cast<method>(method_false));
    EXPECT_NE(reinterpret_cast<void *(*)()>(reinterpret_cast<void (*)()>(closeall))(), nullptr) << "refused";
    EXPECT_EQ(titles(), (std::vector<std::string>{"bottom", "keeps"}));
    keeps->w_forbidclose = 0;
    EXPECT_EQ(jwind_closeall(), 0);
    EXPECT_EQ(jwind_getcount(), 0);
    EXPECT_EQ(jwind_getat(0), nullptr);
}

TEST_F(JWind, UntitledNamesCount) {
    std::string first = jwind_nextuntitled()->name;
    std::string second = jwind_nextuntitled()->name;
    ASSERT_EQ(first.rfind("Untitled", 0), 0u);
    EXPECT_EQ(std::stol(second.substr(8)), std::stol(first.substr(8)) + 1);
}

// A window restored as "UntitledN" keeps later windows from taking N; a
// number already passed changes nothing.
TEST_F(JWind, UntitledNumbersInUseAreSkipped) {
    const long now = std::stol(std::string(jwind_nextuntitled()->name).substr(8));
    EXPECT_STREQ(jwind_getuntitledprefix(), "Untitled");
    const struct {
        long inuse, next;
    } cases[] = {{now + 5, now + 6}, {now + 2, now + 7}, {0, now + 8}};
    for (const auto &k : cases) {
        jwind_setuntitlednum_inuse(k.inuse);
        EXPECT_EQ(std::stol(std::string(jwind_nextuntitled()->name).substr(8)), k.next) << k.inuse;
    }
}

} // namespace
