// The find bar: the messages each action sends its find master (and none
// without one, or when the text is set by the program), the result
// labels' direct calls with their place on the screen, the width of the
// search field over the table of free widths, the places of its parts,
// and its background.
#include "windows/frame/bars/find_component.h"

#include "frame_test_support.h"

#include "graphics/lookandfeel/qor_look_and_feel.h"
#include "support/class_helpers.h"
#include "qor/class.h"
#include "qor/object.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

// Attaches a stand-alone object as the find bar's master and lets each of its handlers append one
// line of text to a shared log, so that names, order and arguments are all checked by comparing
// one vector. The fixture makes the master and a bar 1000 units wide for every test. Action tests
// call the bar's callbacks or trigger its buttons, run the posted messages, then read the log.
// Layout tests resize the bar and compare bounds with sums worked out from the measured button
// widths, since those depend on the font.
struct Master {
    object ob;
};

// Handlers receive only the master, so the log has to be reachable without the fixture. It lives
// as long as the process, which is why SetUp clears it.
std::vector<std::string> &heard() {
    static std::vector<std::string> h;
    return h;
}

// The position in this table ties a name to its handler: entry N is logged by on_plain<N> and
// registered with plain[N]. A new entry needs its handler in the same place and a higher loop
// bound in master_class.
constexpr const char *kPlain[] = {"findtextchanged",      "findreturnkeypressed",
                                  "finddoneclicked",      "findselectallclicked",
                                  "findnextclicked",      "findprevclicked"};

// A handler is not told the name it was called by, so each message gets its own instance;
// on_plain<2> logs "finddoneclicked".
template <int N> void on_plain(Master *) { heard().push_back(kPlain[N]); }
// The coordinates arrive as doubles and are cut to whole numbers, so a fraction would not show in
// the log.
void on_results1(Master *, double x, double y) {
    heard().push_back("results1 " + std::to_string(int(x)) + " " + std::to_string(int(y)));
}
void on_results2(Master *, double x, double y) {
    heard().push_back("results2 " + std::to_string(int(x)) + " " + std::to_string(int(y)));
}

qorclass *master_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("findbar_test_master", nullptr, nullptr, sizeof(Master), nullptr, 0);
        const method plain[] = {M(on_plain<0>), M(on_plain<1>), M(on_plain<2>),
                                M(on_plain<3>), M(on_plain<4>), M(on_plain<5>)};
        for (int i = 0; i < 6; i++)
            class_addmethod(k, plain[i], kPlain[i], 0);
        class_addmethod(k, M(on_results1), "findresults1clicked", ATOM_CANT, 0);
        class_addmethod(k, M(on_results2), "findresults2clicked", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class FindBar : public FrameComponentTest {
protected:
    void SetUp() override {
        FrameComponentTest::SetUp();
        master = static_cast<object *>(object_alloc(master_class()));
        heard().clear();
        bar = std::make_unique<FindComponent>(true);
        bar->setSize(1000, FindComponent::barHeight);
    }
    void TearDown() override {
        // The bar may still point at the master, so it is destroyed before the master is freed.
        bar.reset();
        object_free(master);
        FrameComponentTest::TearDown();
    }
    object *master = nullptr;
    std::unique_ptr<FindComponent> bar;
};

TEST_F(FindBar, EveryActionIsOneMessageToTheMaster) {
    bar->setFindMaster(master);
    juce::TextEditor &editor = *bar->getSearchField().getEditor();
    // Passing true asks the editor to announce the change. The notice is posted, so it reaches the
    // log only through deliver.
    editor.setText("osc", true);
    deliver();
    bar->textEditorReturnKeyPressed(editor);
    bar->textEditorEscapeKeyPressed(editor);
    bar->textEditorFocusLost(editor);
    // The casts give the list one element type. Delivering after each click keeps the log in the
    // order of the list.
    for (juce::Button *b : {static_cast<juce::Button *>(&bar->getDoneButton()),
                            static_cast<juce::Button *>(&bar->getSelectAllButton()),
                            static_cast<juce::Button *>(&bar->getNextButton()),
                            static_cast<juce::Button *>(&bar->getPrevButton())}) {
        b->triggerClick();
        deliver();
    }
    // Eight actions leave seven entries: Escape and the lost focus account for one
    // "finddoneclicked" between them, and the Done button for the second.
    EXPECT_EQ(heard(), (std::vector<std::string>{"findtextchanged", "findreturnkeypressed",
                                                 "finddoneclicked", "finddoneclicked",
                                                 "findselectallclicked", "findnextclicked",
                                                 "findprevclicked"}));
}

TEST_F(FindBar, TextSetByTheProgramAndActionsWithoutAMasterSendNothing) {
    bar->setFindMaster(master);
    bar->setFindText("metro");
    // Run before the log is checked, so that a notice posted by setFindText would have had its
    // chance to appear.
    deliver();
    EXPECT_EQ(bar->getFindText(), "metro");
    EXPECT_TRUE(heard().empty());

    bar->setFindMaster(nullptr);
    bar->getSearchField().getEditor()->setText("line", true);
    deliver();
    bar->getDoneButton().triggerClick();
    deliver();
    bar->getResult1Label().mouseDown(mouse_at(bar->getResult1Label(), 1.0f, 1.0f));
    EXPECT_TRUE(heard().empty());
}

TEST_F(FindBar, ResultLabelsCallTheMasterWithThePointBelowThem) {
    bar->setFindMaster(master);
    bar->setFindResult1Text("3 of 12");
    bar->setFindResult2Text("in 2 subpatchers");
    FindComponentLabel &first = bar->getResult1Label();
    FindComponentLabel &second = bar->getResult2Label();
    EXPECT_EQ(first.getName(), "TopResults");
    EXPECT_EQ(second.getName(), "SubpatcherResults");
    // The labels are packed from the right: the second ends 5 units before the bar's edge and the
    // first ends where the second begins, so a longer second text pushes the first to the left.
    EXPECT_EQ(second.getRight(), 1000 - 5);
    EXPECT_EQ(first.getRight(), second.getX());
    EXPECT_EQ(first.getY(), 2);
    EXPECT_EQ(first.getHeight(), 20);
    EXPECT_EQ(first.getWidth(), first.getFont().getStringWidth("3 of 12") + 20 + 6);
    // Off the desktop, screen and bar coordinates agree.
    first.mouseDown(mouse_at(first, 1.0f, 1.0f));
    second.mouseDown(mouse_at(second, 1.0f, 1.0f));
    // The point sent is the label's lower left corner, not the place clicked: y is the top at 2
    // plus the height of 20, so 22.
    EXPECT_EQ(heard(), (std::vector<std::string>{
                           "results1 " + std::to_string(first.getX()) + " 22",
                           "results2 " + std::to_string(second.getX()) + " 22"}));
}

// F = W - 40 - the widths of "Select All", "Next", "Prev" and "Done".
TEST_F(FindBar, TheSearchFieldFollowsTheFreeWidth) {
    // The 13 is the width of the Done button.
    const int buttons = bar->getSelectAllButton().getWidth() + bar->getNextButton().getWidth() +
                        bar->getPrevButton().getWidth() + 13;
    // Keeps the hidden-button check below meaningful. With a width of 2, leaving the button out
    // would give 602 / 3 = 200, the same as counting it.
    ASSERT_GT(bar->getSelectAllButton().getWidth(), 6);
    const struct {
        // The field takes a third of the free width, rounded down and held between 100 and 250:
        // 753 / 3 = 251 is cut to 250, 751 / 3 gives 250, 301 / 3 gives 100, and 299 / 3 = 99 is
        // raised to 100.
        int free, field;
    } cases[] = {{753, 250}, {752, 250}, {751, 250}, {600, 200}, {301, 100},
                 {300, 100}, {299, 100}, {50, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.free);
        bar->setSize(c.free + 40 + buttons, 26);
        EXPECT_EQ(bar->getSearchField().getWidth(), c.field);
    }
    // A hidden "Select All" still counts.
    bar->setSelectAllVisible(false);
    EXPECT_EQ(bar->getSelectAllButton().getParentComponent(), nullptr);
    bar->setSize(1000, 26);
    const int free = 1000 - 40 - buttons;
    EXPECT_EQ(bar->getSearchField().getWidth(), free > 752 ? 250 : free / 3);
    bar->setSize(600 + 40 + buttons, 26);
    EXPECT_EQ(bar->getSearchField().getWidth(), 200);
    bar->setSelectAllVisible(true);
    EXPECT_EQ(bar->getSearchField().getWidth(), 200);
}

TEST_F(FindBar, PartsStandInARowAndDoneAtTheRight) {
    bar->setSize(1000, 26);
    const int fw = bar->getSearchField().getWidth();
    const int sa = bar->getSelectAllButton().getWidth();
    const int prev = bar->getPrevButton().getWidth();
    EXPECT_EQ(bar->getSearchField().getBounds(), juce::Rectangle<int>(5, 3, fw, 20));
    EXPECT_EQ(bar->getSelectAllButton().getPosition(), juce::Point<int>(fw + 10, 3));
    // Each part starts 5 units after the one before: Select All begins at fw + 10 and is sa wide,
    // so Prev begins at fw + 10 + sa + 5.
    EXPECT_EQ(bar->getPrevButton().getPosition(), juce::Point<int>(fw + sa + 15, 3));
    EXPECT_EQ(bar->getNextButton().getPosition(), juce::Point<int>(fw + sa + prev + 20, 3));
    EXPECT_EQ(bar->getNextButton().getHeight(), 20);
    // In a bar 26 high, a 13 unit square leaves 6.5 above and below; the top is rounded to 7.
    EXPECT_EQ(bar->getDoneButton().getBounds(), juce::Rectangle<int>(1000 - 5 - 13, 7, 13, 13));
    EXPECT_FALSE(bar->getDoneButton().getWantsKeyboardFocus());
    bar->setFindEnablement(false);
    EXPECT_FALSE(bar->getNextButton().isEnabled());
    EXPECT_FALSE(bar->getPrevButton().isEnabled());
    EXPECT_FALSE(bar->getSelectAllButton().isEnabled());
    EXPECT_EQ(bar->getFindFlags(), 0xffffu);
}

TEST_F(FindBar, PaintsTheBarBackgroundOnlyUnderTheApplicationsLook) {
    bar->setSize(300, 26);
    bar->setSelectAllVisible(false);
    // The strip from x = 250 to 270 ends before the Done button, which begins at 300 - 5 - 13 =
    // 282.
    juce::Image plain = bar->createComponentSnapshot({250, 0, 20, 26});
    EXPECT_EQ(plain.getPixelAt(2, 12).getAlpha(), 0);
    QorLookAndFeel look;
    bar->setLookAndFeel(&look);
    juce::Image themed = bar->createComponentSnapshot({250, 0, 20, 26});
    // The look is a local variable and the bar outlives it, so the bar must drop it before the
    // test returns.
    bar->setLookAndFeel(nullptr);
    EXPECT_TRUE(near(themed.getPixelAt(2, 12), frame_colour("patcher_inactive_tab"), 1));
    // The bottom line runs along the last rows, greener than the fill.
    EXPECT_GT(themed.getPixelAt(2, 25).getGreen() - themed.getPixelAt(2, 25).getRed(), 30);
}

} // namespace
} // namespace qor::test
