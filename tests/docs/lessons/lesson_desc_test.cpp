// The lesson description panel: its sizes (a step's lines at 12 points,
// the introduction picture's size or none, the completion panel), its
// place (the introduction centred on the anchor, the others by the place
// the user left the last one), a drag moving every later panel, its
// titles, and the button actions run from the main queue after the press,
// never after the panel has gone.
#include "docs/lessons/lesson_desc.h"
#include "docs/lessons/lesson_window.h"
#include "docs/markup/markup.h"

#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "support/boot.h"
#include "support/headless_view.h"
#include "support/nobox_patcher.h"
#include "support/temp_folder.h"

#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using qor::test::TempFolder;

symbol *sym(const char *t) { return gensym(t); }

class LessonPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qor::test::boot(); }
    void SetUp() override {
        jpatcher_initclass();
        objects_interfaceclasses();
        comment_initclass();
        markup_initclass();
        lessonwindow_initclass();
        saved = qor::lessondesc_userorigin();
        qor::lessondesc_setuserorigin({20, 10});
        qor::lessondesc_forgetintro();
    }
    void TearDown() override {
        qor::lessondesc_setuserorigin(saved);
        qor::lessondesc_forgetintro();
    }
    static double line_height() {
        symbol *f = preferences_getsystemfontname();
        t_jfont *font = jfont_create(f && f->name[0] ? f->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                                     JGRAPHICS_FONT_WEIGHT_NORMAL, 12);
        double w = 0, h = 0;
        jfont_text_measure(font, "foo", &w, &h);
        jfont_destroy(font);
        return std::round(h);
    }
    qpt saved{};
};

TEST_F(LessonPanel, APanelIsSizedByItsKind) {
    const double line = line_height();
    ASSERT_GT(line, 0);
    EXPECT_EQ(qor::lessondesc_size(1000, "").x, 385);
    EXPECT_EQ(qor::lessondesc_size(1000, "").y, 142);
    const qpt one = qor::lessondesc_size(3, "A short step.");
    EXPECT_EQ(one.x, 220);
    EXPECT_DOUBLE_EQ(one.y, 2 * line + 32);
    // Three lines: the text wraps at 204 pixels.
    const qpt three = qor::lessondesc_size(3, "one\ntwo\nthree");
    EXPECT_DOUBLE_EQ(three.y, 4 * line + 32);
    // Without the picture the introduction is its frame alone.
    const qpt intro = qor::lessondesc_size(-1, "");
    EXPECT_EQ(intro.x, 20);
    EXPECT_EQ(intro.y, 46);
}

TEST_F(LessonPanel, TheIntroductionTakesThePicturesSizeOnceItIsFound) {
    TempFolder pictures{"qor_lessonintro"};
    pictures.put("lessonintro.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80">)"
                                    R"(<rect width="120" height="80" fill="#000"/></svg>)");
    int16_t folder = 0, previous = path_getdefault();
    ASSERT_EQ(path_frompathname((pictures.dir + "/").c_str(), &folder, nullptr), QERR_NONE);
    object *work = qor::test::nobox_patcher(0, 0, 600, 400);
    object *owner = qor::test::headless_view(work);
    qor::test::MessageThreadForTest thread;
    // Not found: the panel is its frame, and the next one looks again.
    object *first = static_cast<object *>(object_new(sym("nobox"), sym("lessondesc"), owner, nullptr,
                                                     qlong(-1), sym(""), qlong(300)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(qor::lessondesc_size(-1, "").x, 20);
    object_free(first);
    path_setdefault(folder, 0);
    object *second = static_cast<object *>(object_new(sym("nobox"), sym("lessondesc"), owner, nullptr,
                                                      qlong(-1), sym(""), qlong(300)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(qor::lessondesc_size(-1, "").x, 140);
    EXPECT_EQ(qor::lessondesc_size(-1, "").y, 126);
    object_free(second);
    path_setdefault(previous, 0);
    object_free(work);
}

TEST_F(LessonPanel, TheIntroductionIsCentredAndOtherPanelsFollowWhereTheUserLeftOne) {
    const qrect owner{100, 50, 800, 600};
    const qrect intro = qor::lessondesc_place(-1, owner, 500, 140, 126);
    EXPECT_DOUBLE_EQ(intro.x, 100 + 500 - 70);
    EXPECT_DOUBLE_EQ(intro.y, 80);
    const qrect step = qor::lessondesc_place(2, owner, 500, 220, 60);
    EXPECT_DOUBLE_EQ(step.x, 600 + 20 - 220);
    EXPECT_DOUBLE_EQ(step.y, 60);
    // The user drags that panel 40 to the left: every later panel, of any
    // kind but the introduction, goes 40 further left.
    qrect dragged = step;
    dragged.x -= 40;
    qor::lessondesc_moved(dragged, owner, 500);
    EXPECT_DOUBLE_EQ(qor::lessondesc_place(3, owner, 500, 220, 80).x, step.x - 40);
    EXPECT_DOUBLE_EQ(qor::lessondesc_place(1000, owner, 500, 385, 142).x, 600 - 20 - 385);
    EXPECT_DOUBLE_EQ(qor::lessondesc_place(-1, owner, 500, 140, 126).x, intro.x);
}

TEST_F(LessonPanel, EachKindHasItsTitle) {
    EXPECT_EQ(qor::lessondesc_title(1000), "Lesson Completed");
    EXPECT_EQ(qor::lessondesc_title(-1), "How to Use Lessons");
    EXPECT_EQ(qor::lessondesc_title(4), "Step 4");
}

TEST_F(LessonPanel, TheCloseBoxFreesThePanelFromTheMainQueueAndAFreedPanelRunsNothing) {
    object *work = qor::test::nobox_patcher(0, 0, 600, 400);
    object *owner = qor::test::headless_view(work);
    qor::test::MessageThreadForTest thread;
    auto *panel = static_cast<_lessondesc *>(object_new(sym("nobox"), sym("lessondesc"), owner, nullptr,
                                                        qlong(1000), sym(""), qlong(300)));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->savebutton && panel->closeworkbutton && panel->replaybutton && panel->closebox);
    EXPECT_EQ(object_attr_getlong(panel->ui, sym("stepnumber")), 1000);
    // Heard when it goes.
    struct Watch {
        object ob;
    };
    static bool gone = false;
    gone = false;
    static qorclass *watcher = [] {
        qorclass *c = class_new("lessondesc_test_watch", nullptr, nullptr, sizeof(Watch), nullptr, 0);
        class_addmethod(
            c,
            reinterpret_cast<method>(+[](Watch *, symbol *, symbol *msg, void *, void *) -> void * {
                if (msg == gensym("free"))
                    gone = true;
                return nullptr;
            }),
            "notify", ATOM_CANT, 0);
        return c;
    }();
    auto *watch = static_cast<Watch *>(object_alloc(watcher));
    object_attach_byptr_register(watch, panel, sym("nobox"));
    object_notify(panel->closebox, sym("mousedown"), nullptr);
    EXPECT_FALSE(gone) << "not inside the press";
    sched_dequeue();
    EXPECT_TRUE(gone);
    object_free(watch);
    // A panel freed with an action waiting leaves nothing to run.
    auto *other = static_cast<_lessondesc *>(object_new(sym("nobox"), sym("lessondesc"), owner, nullptr,
                                                        qlong(1000), sym(""), qlong(300)));
    ASSERT_NE(other, nullptr);
    object_notify(other->replaybutton, sym("mousedown"), nullptr);
    object_free(other);
    sched_dequeue();
    object_free(work);
}

} // namespace
