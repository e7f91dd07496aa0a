// The framework's entries, loaded alone: each jumps through its slot to
// whatever function the slot holds, so that arguments of every register
// class arrive as the caller passed them (many of each, some on the stack,
// structures by value), results come back, a variadic function formats
// its arguments, and an entry whose slot was never filled ends the
// process naming itself.
#include "apilink/slot_names.h"
#include "support/post_capture.h"
#include "support/test_paths.h"
#include "qor/backgroundtask.h"
#include "qor/jgraphics.h"
#include "qor/jpopupmenu.h"
#include "qor/post.h"
#include "qor/systimer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

void *framework() {
    static void *library = dlopen(
        qor::test::build_path("app/Frameworks/QorAPI.framework/Contents/Linux/QorAPI.so"),
        RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The framework's entry of that name, with the type of the program's
// function; its slot filled with `function` first, when given.
template <typename Fn> Fn entry(const char *name, Fn function = nullptr) {
    void *library = framework();
    EXPECT_NE(library, nullptr) << dlerror();
    if (!library)
        return nullptr;
    if (function) {
        auto set = reinterpret_cast<void (*)(Fn)>(dlsym(library, (std::string("fset_") + name).c_str()));
        EXPECT_NE(set, nullptr) << name;
        if (set)
            set(function);
    }
    return reinterpret_cast<Fn>(dlsym(library, name));
}

std::vector<double> g_doubles;
std::vector<long long> g_integers;
std::vector<const void *> g_pointers;

void clear() {
    g_doubles.clear();
    g_integers.clear();
    g_pointers.clear();
}

// Ten doubles (two past the registers), a pointer and an int among them.
void bubble(t_jgraphics *g, double bodyx, double bodyy, double bodywidth, double bodyheight,
            double cornersize, double tipx, double tipy, int32_t side, double position,
            double width) {
    g_pointers = {g};
    g_doubles = {bodyx, bodyy, bodywidth, bodyheight, cornersize, tipx, tipy, position, width};
    g_integers = {side};
}

// Eight integer arguments: two past the registers.
void scroll(t_jsurface *surface, int x, int y, int width, int height, int dx, int dy,
            t_jpath **exposed) {
    g_pointers = {surface, exposed};
    g_integers = {x, y, width, height, dx, dy};
}

// Four structures of four doubles, by value.
void setcolors(t_jpopupmenu *menu, jrgba text, jrgba bg, jrgba highlightedtext,
               jrgba highlightedbg) {
    g_pointers = {menu};
    for (const jrgba &c : {text, bg, highlightedtext, highlightedbg})
        g_doubles.insert(g_doubles.end(), {c.red, c.green, c.blue, c.alpha});
}

// Ten arguments, pointers and integers, four of them on the stack.
qerr execute(void *target, symbol *selector, qlong argc, atom *argv, void *completiontarget,
             symbol *completionselector, qlong completionargc, atom *completionargv,
             backgroundtask **request, void *extra) {
    g_pointers = {target,           selector,       argv,    completiontarget,
                  completionselector, completionargv, request, extra};
    g_integers = {argc, completionargc};
    return 77;
}

double now() { return 1234.5; }

const void *P(uintptr_t n) { return reinterpret_cast<const void *>(n); }

TEST(FrameworkEntries, TheFrameworkOffersAnEntryAndASetterForEveryNameAndAbiSet) {
    void *library = framework();
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "abi_set"), nullptr);
    for (const std::string &name : qor::test::slot_names()) {
        void *own = dlsym(library, name.c_str());
        EXPECT_NE(own, nullptr) << name;
        EXPECT_NE(dlsym(library, ("fset_" + name).c_str()), nullptr) << name;
        // The framework's own entry, not the program's function.
        EXPECT_NE(own, dlsym(RTLD_DEFAULT, name.c_str())) << name;
    }
}

TEST(FrameworkEntries, ArgumentsOfEveryClassArriveThroughTheJump) {
    clear();
    auto *b = entry("jgraphics_bubble", &bubble);
    ASSERT_NE(b, nullptr);
    b(reinterpret_cast<t_jgraphics *>(0x1000), 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, -3, 8.5, 9.5);
    EXPECT_EQ(g_pointers, (std::vector<const void *>{P(0x1000)}));
    EXPECT_EQ(g_doubles, (std::vector<double>{1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5}));
    EXPECT_EQ(g_integers, (std::vector<long long>{-3}));

    clear();
    auto *s = entry("jgraphics_image_surface_scroll", &scroll);
    ASSERT_NE(s, nullptr);
    s(reinterpret_cast<t_jsurface *>(0x2000), 1, -2, 3, 4, -5, 6, reinterpret_cast<t_jpath **>(0x3000));
    EXPECT_EQ(g_pointers, (std::vector<const void *>{P(0x2000), P(0x3000)}));
    EXPECT_EQ(g_integers, (std::vector<long long>{1, -2, 3, 4, -5, 6}));

    clear();
    auto *c = entry("jpopupmenu_setcolors", &setcolors);
    ASSERT_NE(c, nullptr);
    c(reinterpret_cast<t_jpopupmenu *>(0x4000), {0.1, 0.2, 0.3, 0.4}, {0.5, 0.6, 0.7, 0.8},
      {0.9, 1.0, 1.1, 1.2}, {1.3, 1.4, 1.5, 1.6});
    EXPECT_EQ(g_pointers, (std::vector<const void *>{P(0x4000)}));
    EXPECT_EQ(g_doubles, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0,
                                              1.1, 1.2, 1.3, 1.4, 1.5, 1.6}));

    clear();
    auto *e = entry("backgroundtask_execute_method", &execute);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e(const_cast<void *>(P(0x10)),
                reinterpret_cast<symbol *>(0x20), 3, reinterpret_cast<atom *>(0x30),
                const_cast<void *>(P(0x40)), reinterpret_cast<symbol *>(0x50), -6,
                reinterpret_cast<atom *>(0x60), reinterpret_cast<backgroundtask **>(0x70),
                const_cast<void *>(P(0x80))),
              77);
    EXPECT_EQ(g_pointers, (std::vector<const void *>{P(0x10), P(0x20), P(0x30), P(0x40), P(0x50),
                                                     P(0x60), P(0x70), P(0x80)}));
    EXPECT_EQ(g_integers, (std::vector<long long>{3, -6}));

    auto *t = entry("systimer_gettime", &now);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t(), 1234.5);
}

TEST(FrameworkEntries, AVariadicFunctionFormatsItsArgumentsThroughTheJump) {
    auto *p = entry("post", &post);
    ASSERT_NE(p, nullptr);
    qor::test::PostCapture posted;
    p("%d %s %.2f %lld %c %s", 1, "two", 3.25, 4000000000LL, 'x', "six");
    EXPECT_EQ(posted.count("1 two 3.25 4000000000 x six"), 1u);
}

TEST(FrameworkEntriesDeathTest, AnEntryWhoseSlotWasNeverFilledEndsTheProcessNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto *unfilled = entry<void (*)(t_jgraphics *)>("jgraphics_new_path");
    ASSERT_NE(unfilled, nullptr);
    EXPECT_DEATH(unfilled(nullptr), "jgraphics_new_path called before the program handed it over");
}

} // namespace
