// The event viewer: which console rows pass its filters, how many lines a
// row takes at a width, time stamps, and a row painted with its badge.
#include "console_support.h"

#include "dataview/console/event_viewer_component.h"
#include "dataview/console/qor_window_event_viewer_model.h"
#include "support/headless_view.h"
#include "qor/obex.h"
#include "qor/post.h"

namespace qor::test {
namespace {

// An owner that records what the model tells it.
struct Owner {
    // The object header comes first, so a pointer to an Owner is also a pointer to its object. The
    // cast in make_owner and the &owner->ob handed to the model both rest on this.
    object ob;
    // Borrowed from the test that makes the owner, so the vector has to live as long as the owner
    // can still be called.
    std::vector<object *> *tinged;
};
// The poster may be null: hovering a row that was posted without an object is recorded as a
// nullptr entry.
void owner_tinge(Owner *x, object *poster) { x->tinged->push_back(poster); }

// The class is built and registered on the first call and kept in a function static, so later
// calls in the same process reuse it instead of registering the name twice.
Owner *make_owner(std::vector<object *> *tinged) {
    static qorclass *c = [] {
        qorclass *k =
            class_new("console_viewer_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(k, M(owner_tinge), "tinge", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Owner *>(object_alloc(c));
    x->tinged = tinged;
    return x;
}

class EventViewer : public ConsoleTest {
protected:
    MessageThreadForTest toolkit;
    // Reads through the model, so an index here counts the rows that pass the filters, not the
    // console's own rows. The texts are copied into strings and stay valid when the rows change.
    std::vector<std::string> shown(QorWindowEventViewerModel &model) {
        std::vector<std::string> out;
        for (int i = 0; i < model.getNumRows(); ++i)
            out.emplace_back(model.getRow(i)->text);
        return out;
    }
};

TEST_F(EventViewer, FiltersPickRows) {
    Poster *here = make_poster("console_filter_a");
    Poster *there = make_poster("console_filter_b");
    // Bare zeroed objects are enough, because the patcher filters are given these same addresses.
    object patcher_a{}, patcher_b{};
    // Posters in patchers, the way boxes are.
    object_obex_store(here, gensym("#P"), &patcher_a);
    object_obex_store(there, gensym("#P"), &patcher_b);
    object_poststring(here, POST_KIND_POST, 7, "apple pie");
    object_poststring(there, POST_KIND_ERROR, 7, "Banana split");
    object_poststring(nullptr, POST_KIND_WARNING, 7, "a/b");
    // The posts have to be drained into the console before updateData, or the model would have no
    // rows to filter.
    drain_console();

    QorWindowEventViewerModel model(console, nullptr);
    model.updateData();
    // A kind of -1 lets every kind pass. The other values are compared with the kind a row was
    // posted with: 1 finds the POST_KIND_ERROR row and 2 the POST_KIND_WARNING row.
    struct Case {
        const char *name;
        juce::String text;
        int kind;
        std::vector<std::string> rows;
    };
    // Text between two slashes is a regular expression, so "/^[AB]an.*t$/" takes "Banana split"
    // from its B to its final t. "filter_a" occurs in no text and matches through the poster's
    // class name. In the last case all three texts hold an "a", and the kind leaves just "a/b".
    const std::vector<Case> cases = {
        {"no filter", "", -1, {"apple pie", "Banana split", "a/b"}},
        {"substring, any case", "BANANA", -1, {"Banana split"}},
        {"the name is matched too", "filter_a", -1, {"apple pie"}},
        {"a regular expression", "/^[AB]an.*t$/", -1, {"Banana split"}},
        {"a slash and a letter are plain text", "/b", -1, {"a/b"}},
        {"two slashes are plain text", "//", -1, {}},
        {"kind", "", 1, {"Banana split"}},
        {"kind and text", "a", 2, {"a/b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model.kindFilter = c.kind;
        model.setTextFilter(c.text);
        // Called after both the kind and the text are set, so the rows are picked once with the
        // pair that belongs to this case.
        model.filterChanged();
        EXPECT_EQ(shown(model), c.rows);
    }
    // Text and kind go back to letting everything pass, so the list filters below are seen on
    // their own.
    model.setTextFilter("");
    model.kindFilter = -1;

    model.patcherList = {&patcher_b};
    model.filterChanged();
    EXPECT_EQ(shown(model), std::vector<std::string>{"Banana split"});
    // thisPatcher is a further alternative beside patcherList: a row passes if its poster is in
    // patcher_b or patcher_a. The "a/b" row has no poster and still fails.
    model.thisPatcher = &patcher_a;
    model.filterChanged();
    EXPECT_EQ(shown(model), (std::vector<std::string>{"apple pie", "Banana split"}));
    // The patcher list has to be emptied before the class filter is tried. With patcher_b still in
    // it no row could pass, as the poster of class console_filter_a sits in patcher_a.
    model.clearFilterList();
    model.thisPatcher = nullptr;
    model.classList = {gensym("console_filter_a")};
    model.filterChanged();
    EXPECT_EQ(shown(model), std::vector<std::string>{"apple pie"});
    model.classList.clear();
    model.objectList = {&there->ob};
    model.filterChanged();
    EXPECT_EQ(shown(model), std::vector<std::string>{"Banana split"});

    // A freed poster fails every list.
    object_obex_store(there, gensym("#P"), nullptr);
    // The row of the freed poster is still in the console, but objectList holds nothing else, so
    // no row is left to show.
    object_free(there);
    model.filterChanged();
    EXPECT_TRUE(shown(model).empty());
    object_free(here);
}

TEST_F(EventViewer, LinesFollowTheWidth) {
    object_poststring(nullptr, POST_KIND_POST, 7, "short");
    object_poststring(nullptr, POST_KIND_POST, 7, "one\ntwo\nthree");
    object_poststring(nullptr, POST_KIND_POST, 7,
                      "a long line of words that will need to wrap once the viewer is narrow");
    drain_console();
    QorWindowEventViewerModel model(console, nullptr);
    model.setFont(juce::Font("DejaVu Sans", 12.0f, juce::Font::plain));
    model.updateData();
    // At 2000 pixels nothing wraps, so just the newlines count: two of them make three lines.
    model.setDestinationWidth(2000);
    EXPECT_EQ(model.getLinesForRow(0), 1);
    EXPECT_EQ(model.getLinesForRow(1), 3);
    EXPECT_EQ(model.getLinesForRow(2), 1);
    EXPECT_EQ(model.getLinesForRow(3), 0) << "outside the table";
    // The exact number of wrapped lines depends on the font's metrics, so the long row is held to
    // a lower bound, while the short one must stay at one line.
    model.setDestinationWidth(150);
    EXPECT_EQ(model.getLinesForRow(0), 1);
    EXPECT_GE(model.getLinesForRow(2), 3);

    // A pending row that grew is measured again.
    object_poststring(nullptr, POST_KIND_POST, 2, "growing");
    object_poststring(nullptr, POST_KIND_POST, 4, "");
    drain_console();
    // The two posts above end up as a single row, number 3, whose short text fits one line at 150
    // pixels.
    model.addNewRows();
    EXPECT_EQ(model.getLinesForRow(3), 1);
    for (int i = 0; i < 10; ++i)
        object_poststring(nullptr, POST_KIND_POST, 2, "and growing");
    drain_console();
    // No addNewRows comes before this: recalculateLastRow alone must replace the count of 1 for
    // row 3, whose text no longer fits the width.
    model.recalculateLastRow();
    EXPECT_GE(model.getLinesForRow(3), 3);

    // A fixed-width font measures by characters.
    model.setFont(juce::Font("DejaVu Sans Mono", 12.0f, juce::Font::plain));
    model.setDestinationWidth(2000);
    EXPECT_EQ(model.getLinesForRow(1), 3);
}

TEST(EventViewerTimes, AgesReadAsStamps) {
    const std::vector<std::pair<double, const char *>> ages = {{0.2, "< 30 s"}, {0.7, "< 1 min"},
                                                               {1.5, "1 min"},  {3.0, "3 mins"},
                                                               {5.0, "5 mins"}, {5.5, ">5 mins"}};
    for (const auto &[minutes, text] : ages)
        EXPECT_EQ(QorWindowEventViewerModel::timeStampText(minutes), juce::String(text)) << minutes;
}

TEST_F(EventViewer, ARowIsPaintedWithItsBadgeAndHoveringTingesItsPoster) {
    Poster *watch = make_poster("console_badge");
    // This value is what getBadgeForRow gives back for the poster's row below; the row without a
    // poster gives 0.
    watch->info_value = 7;
    object_poststring(watch, 4, 7, "watched");
    object_poststring(nullptr, POST_KIND_POST, 7, "plain");
    drain_console();
    std::vector<object *> tinged;
    Owner *owner = make_owner(&tinged);
    QorWindowEventViewerModel model(console, &owner->ob);
    model.setFont(juce::Font("DejaVu Sans", 12.0f, juce::Font::plain));
    EventViewerComponent viewer(model);
    viewer.setBounds(0, 0, 400, 200);
    // A line is one and a half times the font height, cut to a whole pixel: a height of 12 gives
    // 18.
    EXPECT_EQ(viewer.getLineHeightForFontHeight(),
              static_cast<int>(model.getFont().getHeight() * 1.5f));

    // The image starts out cleared, so a coloured pixel in it can only come from the painting
    // below.
    juce::Image image(juce::Image::ARGB, 400, 21, true);
    {
        // The inner scope ends the Graphics before the pixels are read, so that its drawing is
        // finished by then.
        juce::Graphics g(image);
        viewer.paintListBoxItem(0, g, 400, 21, false);
    }
    // The pixel lies inside the badge. Passing false leaves alpha out of both strings, so just the
    // colour is compared.
    EXPECT_EQ(image.getPixelAt(10, 10).toDisplayString(false),
              juce::Colour::fromRGB(95, 173, 210).toDisplayString(false));
    EXPECT_EQ(model.getBadgeForRow(0), 7);
    EXPECT_EQ(model.getBadgeForRow(1), 0);

    const juce::Time now = juce::Time::getCurrentTime();
    auto move = [&](int row, float x) {
        viewer.listBoxItemMouseMoved(
            row,
            juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, 5}, {}, 0.0f,
                             0.0f, 0.0f, 0.0f, 0.0f, &viewer, &viewer, now, {x, 5}, now, 1, false));
    };
    // Row 0 reports its poster and row 1, which has none, reports null. The third move repeats the
    // second and adds nothing, hence two entries for three moves.
    move(0, 40);
    move(1, 40);
    move(1, 40); // the same place: nothing new
    EXPECT_EQ(tinged, (std::vector<object *>{&watch->ob, nullptr}));
    object_free(owner);
    object_free(watch);
}

} // namespace
} // namespace qor::test
