// The lesson browser without a window: folders harvested to any depth
// (nested, a ".qorlesson.bak", a link cycle, an unreadable file), the
// catalogue's order as a table, the lessons seen before across a
// simulated quit, covers found in the cache folder, a lesson with an open
// window outliving a rescan, the
// levels' layout and squares, topic filtering, the bubble's size and
// lines, and the list's rows painted into images with the button's hit
// area.
#include "docs/lessons/lesson.h"
#include "docs/lessons/lesson_browser.h"
#include "docs/lessons/lesson_bubble.h"
#include "docs/lessons/lesson_list.h"

#include "browser/calendar/calendar.h"
#include "files/files_entries.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "support/boot.h"
#include "support/headless_view.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/test_paths.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/fileformat.h"
#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/qorcache.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;
using qor::test::TempFolder;

symbol *sym(const char *t) { return gensym(t); }

// The sequence -1 stands for a lesson without one. The extra text goes inside "metadata" right
// after the sequence, so it has to begin with a comma, as in ", \"estimated_time\": 15". Nothing
// is escaped, so titles and ids must hold no quotes.
std::string lesson_json(const char *title, const char *level, const char *id, int sequence = -1,
                        const char *extra = "") {
    // Longer text would be cut and no longer be valid JSON, so the arguments have to stay short.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "{ \"metadata\": { \"title\": \"%s\", \"level\": \"%s\", \"id\": \"%s\", \"sequence\": %d%s },"
                  " \"files\": { \"start_patcher\": \"start.qorpat\" }, \"steps\": [ { \"start\": 0 } ] }",
                  title, level, id, sequence, extra);
    return text;
}

// Titles in the catalogue's own order, with an empty string for a lesson that has none, so one
// comparison checks both content and order.
std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (_lesson *x : qor::lessonbrowser_catalogue())
        out.push_back(x->title ? x->title->name : "");
    return out;
}

// The colours the rows and the bubble are painted in.
constexpr qor::test::ThemeColour kTheme[] = {
    {"lessonbrowser_row1_background", 240, 240, 242}, {"lessonbrowser_row2_background", 200, 220, 230},
    {"patcherbrowser_results_textcolor", 20, 20, 20},  {"lesson_todo", 90, 90, 90},
    {"lesson_step_circle", 0, 120, 200},               {"calendar_success", 0, 160, 0},
    {"lesson_inprogress", 220, 140, 0},                {"lesson_remote", 120, 120, 160},
    {"lesson_downloading", 120, 60, 160},              {"toolbar_background_inactive", 250, 250, 250},
    {"browser_background", 255, 255, 255},
};

// The catalogue, the calendar and the preferences are shared by the whole process. The fixture
// therefore clears them on both sides of a test, and each test fills its own temporary folder
// before it harvests.
class LessonBrowser : public ::testing::Test {
protected:
    // The derived fixture forms a suite of its own and inherits this, so the start-up is asked for
    // once per suite.
    static void SetUpTestSuite() { qor::test::boot(); }
    void SetUp() override {
        qor::test::install_theme(kTheme);
        if (!simpleprefs_dictionary())
            simpleprefs_init(); // what start-up does before the classes are made
        jpatcher_initclass();
        objects_interfaceclasses();
        comment_initclass();
        lessonbrowser_initclass();
        qor::calendar::reset();
        lessonbrowserglobal_cleanup();
        lessonbrowser_getknownlessons();
        // Turns the temporary folder into the path number that the harvest takes. The slash at the
        // end marks the name as a folder.
        ASSERT_EQ(path_frompathname((temp.dir + "/").c_str(), &folder, nullptr), QERR_NONE);
    }
    // The browser is freed before the catalogue, because its levels and list show the catalogue's
    // lessons.
    void TearDown() override {
        if (browser)
            object_free(browser);
        lessonbrowserglobal_cleanup();
        // The preferences outlive the test. An entry left here would make lessons with the same id
        // count as seen in the next test.
        if (dictionary *prefs = simpleprefs_dictionary())
            dictionary_deleteentry(prefs, sym("knownlessons"));
        qor::calendar::reset();
    }
    // The lessons of the folder as the harvest reads them.
    void harvest() {
        // Emptying the catalogue and reading the known lessons again is what a fresh start amounts
        // to, so a second call plays the next run. Lesson pointers from before the call are dead
        // unless the lesson is held.
        lessonbrowserglobal_cleanup();
        lessonbrowser_getknownlessons();
        lesson_checkfolder(folder);
    }
    // Call it after the harvest, since the levels and the list are laid out from the catalogue as
    // it then is.
    void make_browser() {
        browser = qor::lessonbrowser_make();
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->view, nullptr);
        // There is no window to give the view a size, so it is set by hand. The refresh that
        // follows lays the boxes out in these 320 by 600 pixels.
        const qrect r{0, 0, 320, 600};
        // Passes the rectangle as four doubles in a row, starting at x, so it relies on the order
        // x, y, width, height in qrect.
        object_attr_setdouble_array(browser->view, sym("rect"), 4, const_cast<double *>(&r.x));
        object_method(browser, sym("refresh"));
    }
    qrect rect_of(object *box) {
        qrect r{};
        jbox_get_patching_rect(box, &r);
        return r;
    }
    bool hidden(object *box) { return object_attr_getchar(box, sym("hidden")) != 0; }

    TempFolder temp{"qor_lessonbrowser"};
    int16_t folder = 0;
    // Stays null in tests that make no browser, which the tear-down checks for.
    _lessonbrowser *browser = nullptr;
};

TEST_F(LessonBrowser, TheHarvestReadsNestedFoldersAndEveryNameHoldingTheSuffixAndEndsOnALinkCycle) {
    namespace fs = std::filesystem;
    fs::create_directories(temp.full("one/two"));
    temp.put("top.qorlesson", lesson_json("Top", "intro", "top"));
    temp.put("one/two/deep.qorlesson", lesson_json("Deep", "advanced", "deep"));
    temp.put("intro.qorlesson.bak", lesson_json("Backup", "intro", "bak"));
    temp.put("notes.txt", "not a lesson");
    temp.put("broken.qorlesson", "{ not json");
    // The link leads back to the top folder. A harvest that followed it blindly would never end,
    // or would list the lessons more than once.
    fs::create_directory_symlink(temp.dir, temp.full("one/two/loop"));
    // Has to exist before the harvest, or the message about the broken file is missed.
    PostCapture posts;
    harvest();
    // No lesson has a sequence, so the order is by title alone, and neither the level nor the
    // folder's depth plays a part. The text file and the broken lesson add nothing.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Backup", "Deep", "Top"}));
    EXPECT_TRUE(posts.contains("lesson broken.qorlesson: can't open"));
}

TEST_F(LessonBrowser, TheCatalogueOrderPutsUnsequencedLessonsFirstByTitleThenAscendingSequence) {
    struct Case {
        const char *name;
        std::vector<std::pair<int, const char *>> added; // sequence, title
        std::vector<std::string> expected;
    };
    // The titles differing only in case compare as equal, so that case shows that the order of
    // adding decides between them.
    const Case cases[] = {
        {"unsequenced before sequence 0", {{0, "Apple"}, {-1, "Zeta"}}, {"Zeta", "Apple"}},
        {"equal titles keep their order", {{-1, "alpha"}, {-1, "Alpha"}, {-1, "ALPHA"}}, {"alpha", "Alpha", "ALPHA"}},
        {"titles without case", {{-1, "beta"}, {-1, "Alpha"}, {-1, "gamma"}}, {"Alpha", "beta", "gamma"}},
        {"ascending sequence", {{3, "c"}, {1, "a"}, {2, "b"}, {-1, "z"}}, {"z", "a", "b", "c"}},
    };
    for (const Case &c : cases) {
        // Each case starts from an empty catalogue, which also disposes of the lessons added by
        // the case before.
        lessonbrowserglobal_cleanup();
        for (const auto &[sequence, title] : c.added) {
            _lesson *x = lesson_new();
            // Sequence and title are the keys of the order, so they are set before the lesson is
            // added. After that the lesson is the catalogue's and is not freed here.
            x->sequence = sequence;
            x->title = sym(title);
            lesson_add(x);
        }
        EXPECT_EQ(titles(), c.expected) << c.name;
    }
    // The comparison itself, on lessons that never enter the catalogue. Sequence -1 comes before 0
    // although "Zeta" follows "Apple", and the swapped call must answer false for the order to be
    // consistent.
    _lesson a{}, b{};
    a.sequence = -1, b.sequence = 0;
    a.title = sym("Zeta"), b.title = sym("Apple");
    EXPECT_TRUE(lessonbrowser_sort(&a, &b));
    EXPECT_FALSE(lessonbrowser_sort(&b, &a));
}

TEST_F(LessonBrowser, LessonsSeenInOneRunAreNoLongerNewAtTheNextButOneWithoutIdAlwaysIs) {
    temp.put("a.qorlesson", lesson_json("A", "intro", "lesson-a"));
    // An empty id gives nothing to remember the lesson by.
    temp.put("b.qorlesson", lesson_json("B", "intro", ""));
    harvest();
    for (_lesson *x : qor::lessonbrowser_catalogue())
        EXPECT_EQ(x->isnew, 1) << x->title->name;
    lessonbrowser_saveknownlessons(); // the quit
    object *known = nullptr;
    ASSERT_EQ(dictionary_getdictionary(simpleprefs_dictionary(), sym("knownlessons"), &known), QERR_NONE);
    // The saved dictionary is keyed by the lesson's id, not by its title or file name.
    EXPECT_TRUE(dictionary_hasentry(reinterpret_cast<dictionary *>(known), sym("lesson-a")));
    harvest(); // the next start
    // The first character of the id is zero only when the id is empty, so lesson A expects 0 and
    // lesson B expects 1.
    for (_lesson *x : qor::lessonbrowser_catalogue())
        EXPECT_EQ(x->isnew, x->id->name[0] ? 0 : 1) << x->title->name;
}

TEST_F(LessonBrowser, ALessonWhoseWindowHoldsItOutlivesARescanAndLeavesTheTopicsWhenLetGo) {
    temp.put("a.qorlesson", lesson_json("Held", "intro", "a", -1, ", \"topics\": [ \"Held Topic\" ]"));
    harvest();
    ASSERT_EQ(qor::lessonbrowser_catalogue().size(), 1u);
    _lesson *held = qor::lessonbrowser_catalogue()[0];
    // From here the lesson survives the emptying of the catalogue, until the matching letgo.
    qor::lesson_hold(held); // as its open window does
    lessonbrowserglobal_harvest();
    EXPECT_STREQ(held->title->name, "Held");
    EXPECT_TRUE(lesson_hastopic(held, sym("Held Topic")));
    // The catalogue gives the lesson up but the hold still keeps it, so the letgo that follows is
    // the one that ends it. The pointer must not be used after that.
    lessonbrowserglobal_cleanup();
    qor::lesson_letgo(held);
    qlong count = 0;
    symbol **topics = nullptr;
    lesson_gettopics(&count, &topics);
    // Other topics may be listed, so only the absence of this one is checked.
    for (qlong i = 0; i < count; ++i)
        EXPECT_NE(topics[i], sym("Held Topic"));
    // The array was allocated for the caller, who has to free it.
    sysmem_freeptr(topics);
}

TEST_F(LessonBrowser, ACoverIsFoundInTheCacheFolderAndAMissingOneLeavesTheLessonWithout) {
    qor::test::MessageThreadForTest gui;
    char cache[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_toabsolutesystempath(qorcache_getpath(), "", cache), QERR_NONE);
    const std::string cover = std::string(cache) + "/lesson_browser_test_cover.png";
    {
        // The inner block closes the stream at its end, so the picture is completely written
        // before the harvest reads it.
        juce::Image image(juce::Image::ARGB, 8, 6, true);
        image.clear(image.getBounds(), juce::Colours::orange);
        juce::File file(cover);
        // A JUCE file stream appends to a file that exists, so a picture left by an earlier run is
        // removed first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    // The cover is named under "files", which lesson_json has no place for, so the text is put
    // together here.
    auto with_cover = [](const char *title, const char *image) {
        return std::string("{ \"metadata\": { \"title\": \"") + title +
               "\" }, \"files\": { \"start_patcher\": \"s.qorpat\", \"coverimage\": \"" + image +
               "\" }, \"steps\": [ { \"start\": 0 } ] }";
    };
    temp.put("a.qorlesson", with_cover("Covered", "lesson_browser_test_cover.png"));
    temp.put("b.qorlesson", with_cover("Bare", "no_such_cover.png"));
    // The default folder is global to the process, so a harvest that left it changed would affect
    // later file lookups.
    const int16_t before = path_getdefault();
    harvest();
    EXPECT_EQ(path_getdefault(), before) << "the default folder is given back";
    ASSERT_EQ(qor::lessonbrowser_catalogue().size(), 2u);
    for (_lesson *x : qor::lessonbrowser_catalogue()) {
        t_jsurface *surface = qor::lessonbrowser_cover(x);
        if (x->title == sym("Covered")) {
            ASSERT_NE(surface, nullptr);
            // The width of the picture written above, which shows that this file was loaded and
            // not some substitute.
            EXPECT_EQ(jgraphics_image_surface_get_width(surface), 8);
        } else {
            EXPECT_EQ(surface, nullptr);
        }
    }
    lessonbrowserglobal_cleanup();
    // The cache folder is not part of the temporary folder, so the picture has to be removed by
    // hand.
    std::filesystem::remove(cover);
}

TEST_F(LessonBrowser, LevelsWithoutLessonsAreHiddenAndTheNextIsLaidOutBelowTheLastShown) {
    temp.put("a.qorlesson", lesson_json("First", "intro", "a"));
    temp.put("b.qorlesson", lesson_json("Second", "intro", "b"));
    // "advanced" is the third level, which leaves the second one empty between two that are shown.
    temp.put("c.qorlesson", lesson_json("Third", "advanced", "c"));
    harvest();
    make_browser();
    const qor::LessonLevel *lv = browser->lists->levels;
    EXPECT_EQ(lv[0].lessons.size(), 2u);
    EXPECT_TRUE(lv[1].lessons.empty());
    EXPECT_TRUE(hidden(lv[1].header));
    EXPECT_TRUE(hidden(lv[1].bar));
    EXPECT_FALSE(hidden(lv[2].header));
    EXPECT_EQ(rect_of(lv[0].header).y, 6);
    // A shown level takes 46 pixels, so the third level stands at 6 + 46 = 52. Had the hidden one
    // kept its place, it would be at 98.
    EXPECT_EQ(rect_of(lv[2].header).y, 52);
    const qrect bar = rect_of(lv[2].bar);
    EXPECT_EQ(bar.x, 20);
    // The bar of squares lies 27 pixels below its header: 52 + 27 = 79.
    EXPECT_EQ(bar.y, 79);
    qrect view{};
    patcherview_get_rect(browser->view, &view);
    // The bar starts at 20 and reaches the view's right edge, so its width follows the view.
    EXPECT_EQ(bar.width, view.width - 20);
    EXPECT_EQ(bar.height, 16);
    // One square per lesson; the answer is the state plus one, 1 past the end.
    EXPECT_EQ(qlong(object_method(browser, sym("getstate"), (void *)0, (void *)1)), 1);
    // The level has two lessons, so index 2 is past its end. The answer is the same as for a
    // lesson not started, and 1 alone does not tell the two apart.
    EXPECT_EQ(qlong(object_method(browser, sym("getstate"), (void *)0, (void *)2)), 1);
    // No topics anywhere: no menu, the list right under the levels.
    const qrect list = rect_of(browser->listbox);
    EXPECT_TRUE(hidden(browser->topicmenu));
    // Two levels are shown, so the list starts at 6 + 92 + 24 = 122 and takes the remaining 478
    // pixels of the view.
    EXPECT_EQ(list.y, 6 + 2 * 46 + 24);
    EXPECT_EQ(list.height, 600 - list.y);
}

TEST_F(LessonBrowser, ATopicPickedInTheMenuFiltersTheListAndAllListsEveryLesson) {
    temp.put("a.qorlesson", lesson_json("Audio", "intro", "a", -1, ", \"topics\": [ \"sound\" ]"));
    temp.put("b.qorlesson", lesson_json("Video", "intro", "b", -1, ", \"topics\": [ \"picture\" ]"));
    harvest();
    make_browser();
    std::vector<symbol *> names = qor::lessontopicmenu_names(browser->topicmenu);
    // "All" and the two topics at the least. The exact number is left open.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], gensym_tr("All"));
    EXPECT_FALSE(hidden(browser->topicmenu));
    // One level is shown, and the list stands 64 pixels below it instead of 24, which leaves 40
    // for the menu: 6 + 46 + 64 = 116.
    EXPECT_EQ(rect_of(browser->listbox).y, 6 + 46 + 64);
    // Does what a choice in the menu does: sets the active name, then announces the change, on
    // which the browser filters its list. The count starts at -1 so that a message nobody answered
    // is not taken for an empty list.
    auto pick = [&](const char *topic) {
        object_attr_setsym(browser->topicmenu, sym("activename"), gensym_tr(topic));
        object_notify(browser->topicmenu, sym("modified"), nullptr);
        qlong count = -1;
        object_method(browser->listbox, sym("getitemcount"), &count);
        return count;
    };
    EXPECT_EQ(pick("sound"), 1);
    EXPECT_EQ(qor::lessonbrowser_filtered(&browser->ob)->front()->title, sym("Audio"));
    EXPECT_EQ(pick("All"), 2);
    // "All" is stored as the empty topic, not under its own translated name.
    EXPECT_EQ(browser->topic, sym(""));
}

TEST_F(LessonBrowser, TheBubbleIsAtLeast130WideAndShowsATimeLineOnlyWithATime) {
    qor::test::MessageThreadForTest gui;
    _lesson *x = lesson_new();
    x->title = sym("Hi");
    x->estimatedtime = 15;
    // The bubble reads the lesson again at each call, so the changes made to x below show without
    // making a new bubble.
    LessonBubble bubble(x);
    int w = 0, h = 0;
    bubble.getContentSize(w, h);
    EXPECT_EQ(w, 130);
    EXPECT_EQ(h, 78);
    // Counts the pixels with any ink in rows 45 to 59, where the time stands. The image starts out
    // transparent on each call, so only what this paint drew is counted.
    auto ink_in_time_line = [&] {
        juce::Image image(juce::Image::ARGB, 130, 78, true);
        juce::Graphics g(image);
        bubble.paintContent(g, 130, 78);
        int ink = 0;
        for (int yy = 45; yy < 60; ++yy)
            for (int xx = 0; xx < 130; ++xx)
                ink += image.getPixelAt(xx, yy).getAlpha() > 0;
        return ink;
    };
    // A loose bound, since the exact number depends on the font.
    EXPECT_GT(ink_in_time_line(), 20);
    x->estimatedtime = 0;
    // No ink at all also means that the content paints no background of its own in this band.
    EXPECT_EQ(ink_in_time_line(), 0);
    x->title = sym("A considerably longer title for a lesson bubble");
    bubble.getContentSize(w, h);
    EXPECT_GT(w, 130);
    lesson_free(x);
}

// Adds two lessons with fixed rows and a known state: "Fresh" is new and in row 0, "Known" was
// seen before and is in row 1.
class LessonListRows : public LessonBrowser {
protected:
    void SetUp() override {
        LessonBrowser::SetUp();
        temp.put("a.qorlesson", lesson_json("Fresh", "intro", "a", 1,
                                            ", \"description\": \"Intro\", \"estimated_time\": 15"));
        temp.put("b.qorlesson", lesson_json("Known", "intro", "b", 2));
        // Written into the preferences before the harvest, which reads the known lessons from
        // there. Only "b" is entered, so "a" stays new.
        if (dictionary *known = dictionary_new()) {
            dictionary_appendlong(known, sym("b"), 1);
            dictionary_appenddictionary(simpleprefs_dictionary(), sym("knownlessons"),
                                        reinterpret_cast<object *>(known));
        }
        harvest();
        make_browser();
        // The shipped badge, found beside the lessons.
        std::filesystem::copy_file(std::string(qor::test::source_path("app/resources/interfaces")) + "/novel.svg",
                                   temp.full("novel.svg"));
        // The suffix is registered only when nobody has done so yet, since the table of file
        // formats is shared.
        if (!fileformat_suffixtotype(sym(".svg")))
            fileformat_add(sym(".svg"), sym("svg "), 0, sym("SVG"), sym(""));
        // Makes files beside the lessons findable as long as it lives, so it has to last until the
        // rows are painted.
        beside = std::make_unique<qor::LessonFolderScope>(folder);
    }
    void TearDown() override {
        // The folder scope ends before the base class tears down, and the badge is dropped from
        // the cache so that a later test does not get this drawing.
        beside.reset();
        jsvg_uncache_drawable(sym("novel.svg"));
        LessonBrowser::TearDown();
    }
    std::unique_ptr<qor::LessonFolderScope> beside;
    // A row as the list paints it, 400 pixels wide.
    juce::Image row(LessonList &model, int r) {
        // Each row gets its own transparent image, with the row's top left corner at (0, 0).
        juce::Image image(juce::Image::ARGB, 400, 100, true);
        juce::Graphics g(image);
        model.paintListBoxItem(r, g, 400, 100, false);
        return image;
    }
    // The first column at which the band's pixels leave the background.
    int first_ink(const juce::Image &image, int y0, int y1, int from = 0) {
        // The background is sampled in the corner, clear of badge and text, so the search works
        // for either row colour.
        const juce::Colour bg = image.getPixelAt(2, 2);
        // Goes column by column, so the answer is the leftmost ink in rows y0 up to but not
        // including y1. Without ink it is -1, which fails the lower bounds in the tests.
        for (int x = from; x < image.getWidth(); ++x)
            for (int y = y0; y < y1; ++y)
                if (image.getPixelAt(x, y) != bg)
                    return x;
        return -1;
    }
    qor::test::MessageThreadForTest gui;
};

TEST_F(LessonListRows, RowsAlternateColoursAndANewLessonsTitleStandsRightOfItsBadge) {
    LessonList model(browser->listbox);
    ASSERT_EQ(model.getNumRows(), 2);
    const juce::Image fresh = row(model, 0), known = row(model, 1);
    // Row 0 has the second colour and row 1 the first. The pixel is taken near the bottom, below
    // the text.
    EXPECT_EQ(fresh.getPixelAt(200, 95), qor::test::theme_colour_in(kTheme, "lessonbrowser_row2_background"));
    EXPECT_EQ(known.getPixelAt(200, 95), qor::test::theme_colour_in(kTheme, "lessonbrowser_row1_background"));
    // The badge in (9, 8, 25, 25), recoloured red.
    const juce::Colour badge = fresh.getPixelAt(21, 20);
    EXPECT_GT(badge.getRed(), 200);
    EXPECT_LT(badge.getGreen(), 80);
    // Right of the badge's box, the title's first ink.
    const int title_fresh = first_ink(fresh, 12, 28, 34), title_known = first_ink(known, 12, 28);
    // The badge's box ends at 9 + 25 = 34, where the search began, so the badge itself is not
    // taken for the title. The few pixels of play allow for the blank edge of the first letter.
    EXPECT_GE(title_fresh, 37);
    EXPECT_LE(title_fresh, 40);
    EXPECT_GE(title_known, 16);
    EXPECT_LE(title_known, 20);
    // Descriptions start at 17 in both.
    const int description = first_ink(fresh, 40, 60);
    EXPECT_GE(description, 16);
    EXPECT_LE(description, 20);
}

TEST_F(LessonListRows, TheItemJoinsDescriptionAndTimeAndGivesStateAndNewFlag) {
    t_jsurface *surface = nullptr;
    const char *title = nullptr, *description = nullptr, *statetext = nullptr, *datetext = nullptr;
    qlong state = -1, isnew = -1;
    // The call is untyped: the row number and the pointers must match the method's own parameters
    // in order and type, as the compiler does not check them.
    object_method(browser->listbox, sym("getitem"), (void *)0, &surface, &title, &description, &statetext,
                  &datetext, &state, &isnew);
    EXPECT_STREQ(title, "Fresh");
    // The time from the lesson's metadata is added in brackets after the description.
    EXPECT_STREQ(description, "Intro (15 minutes)");
    EXPECT_STREQ(statetext, "Not Started");
    EXPECT_STREQ(datetext, "");
    EXPECT_EQ(state, 0);
    EXPECT_EQ(isnew, 1);
    object_method(browser->listbox, sym("getitem"), (void *)1, &surface, &title, &description, &statetext,
                  &datetext, &state, &isnew);
    EXPECT_EQ(isnew, 0);
    // Reset so that the 0 expected below must have been written by the call and is not left over
    // from the row before.
    state = -1;
    object_method(browser->listbox, sym("getitem"), (void *)7, &surface, &title, &description, &statetext,
                  &datetext, &state, &isnew);
    EXPECT_EQ(state, 0) << "a row without a lesson gives state 0";
}

TEST_F(LessonListRows, TheButtonShowsOnTheHoverRowAndItsHitAreaEndsAt42FromTheRight) {
    LessonList model(browser->listbox);
    juce::ListBox list({}, &model);
    list.setRowHeight(100);
    list.setBounds(0, 0, 400, 300);
    (void)row(model, 0); // the row width is the one painted last
    struct Case {
        int x, y;
        int hover;
        bool over;
    };
    // The points at 313 and 357 across and at 25 and 69 down are on the button, while 358, 70 and
    // 24 (124 in the second row) are just off it. At y = 250 lies a third row that has no lesson,
    // so no row is hovered, and neither is one left of the list.
    const Case cases[] = {
        {400 - 87, 25, 0, true},  {400 - 42, 25, 0, false}, {400 - 43, 69, 0, true},
        {400 - 60, 70, 0, false}, {400 - 60, 124, 1, false}, {10, 250, -1, false},
        {-5, 10, -1, false},
    };
    for (const Case &c : cases) {
        model.handleMouse(list, {c.x, c.y}, false);
        EXPECT_EQ(model.hoverRow(), c.hover) << c.x << "," << c.y;
        EXPECT_EQ(model.overButton(), c.over) << c.x << "," << c.y;
    }
    // The hover row paints its button; another row does not.
    model.handleMouse(list, {200, 50}, false);
    // The mouse is in the row but not on the button, which shows that hovering the row is enough
    // for the button to be painted.
    const juce::Image hovered = row(model, 0), other = row(model, 1);
    EXPECT_EQ(hovered.getPixelAt(400 - 64, 47).getBrightness() < 0.5f, true) << "the triangle";
    EXPECT_NE(hovered.getPixelAt(400 - 64, 28), other.getPixelAt(400 - 64, 28));
}

TEST_F(LessonListRows, ARowOfARemoteLessonOrNoLessonIgnoresTheClick) {
    // The sequence 1 puts "Fresh" first, so the catalogue's front is also the list's row 0.
    _lesson *fresh = qor::lessonbrowser_catalogue()[0];
    fresh->remote = 1;
    object_method(browser->listbox, sym("itemclicked"), (void *)0, (void *)0, (void *)0);
    // Row 9 is past the end, so the click has no lesson to act on and must simply return.
    object_method(browser->listbox, sym("itemclicked"), (void *)9, (void *)0, (void *)0);
    // A lesson that had been opened would have a work patcher.
    EXPECT_EQ(fresh->workpatcher, nullptr);
    fresh->remote = 0;
}

} // namespace
