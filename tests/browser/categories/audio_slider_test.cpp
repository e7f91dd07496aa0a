// The audio owner's range slider, its five duration labels and its
// include-built-in option laid out in a windowless patcher: places, texts,
// linked colours, a second layout only moving the slider, the slider's and
// the option's notices, "close".
#include "tests/browser/categories/audio_fixture.h"
#include "tests/browser/owners/option_harness.h"

#include "patcher/notify/patcher_notify.h"

#include "support/test_theme.h"

#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/patcher.h"

namespace qor::test::audio {
namespace {

// The two colours differ in every channel, so an attribute linked to the wrong theme name cannot
// pass the comparisons below.
inline constexpr ThemeColour kTheme[] = {{"toolbar_enabled_off", 40, 60, 200},
                                         {"patcherbrowser_results_textcolor", 200, 20, 20}};

// Gives the place as x, y, width, height in one vector, so a single comparison checks and prints
// all four. Index 1 is the top edge, which the label sort relies on.
std::vector<double> rect_of(object *box) {
    qrect r{};
    jbox_get_patching_rect(box, &r);
    return {r.x, r.y, r.width, r.height};
}

// Asks for the class of the object inside each box, not of the box. Comparing pointers is enough
// because gensym gives one symbol for equal text.
std::vector<object *> boxes_of(object *patcher, const char *classname) {
    std::vector<object *> out;
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
        if (object_classname(jbox_get_object(b)) == gensym(classname))
            out.push_back(b);
    return out;
}

// The count and pointer start at zero and null, so the callee supplies the memory. It is freed
// here once the numbers are copied.
std::vector<double> values_of(object *box) {
    qlong n = 0;
    atom *av = nullptr;
    object_getvalueof(box, &n, &av);
    std::vector<double> v;
    for (qlong i = 0; i < n; i++)
        v.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return v;
}

// Alpha is left out. The conversion cuts the fraction off instead of rounding: a component of
// 0.595 gives 151.725 and reads as 151, so expected values must be written that way.
std::vector<int> rgb_of(object *box, const char *attr) {
    qlong n = 0;
    atom *rgba = nullptr;
    object_attr_getvalueof(box, gensym(attr), &n, &rgba);
    std::vector<int> v;
    for (qlong i = 0; i < std::min<qlong>(n, 3); i++)
        v.push_back(int(atom_getfloat(rgba + i) * 255));
    sysmem_freeptr(rgba);
    return v;
}

class AudioSlider : public AudioOwnerFixture, protected qor::test::owners::OptionHarness {
protected:
    void SetUp() override {
        AudioOwnerFixture::SetUp();
        install_theme(kTheme);
        rslider_initclass();
        open_option_patcher();
    }
    // The remembered range is global and one test leaves 10 and 117 in it. Without the reset, the
    // next owner made in this process would start from those values instead of 25 and 75.
    void TearDown() override {
        close_option_patcher(owner);
        qor::owners::g_audio_lorange = 25;
        qor::owners::g_audio_hirange = 75;
        AudioOwnerFixture::TearDown();
    }
    void layout(qrect area) {
        method_of<layout_fn>(owner, "filtertab_layout")(owner, &browser->ob, patcher, view, &area);
    }
};

TEST_F(AudioSlider, TheSliderAndItsLabelsStandBesideTheResults) {
    layout({10, 20, 150, 254});
    const std::vector<object *> sliders = boxes_of(patcher, "rslider");
    std::vector<object *> labels = boxes_of(patcher, "comment");
    // The expected texts below run from top to bottom, so the labels are put in that order and the
    // order of their making does not matter.
    std::sort(labels.begin(), labels.end(), [](object *p, object *q) { return rect_of(p)[1] < rect_of(q)[1]; });
    ASSERT_EQ(sliders.size(), 1u);
    ASSERT_EQ(labels.size(), 5u);
    object *slider = sliders[0];
    EXPECT_EQ(rect_of(slider), (std::vector<double>{10, 20, 30, 254}));
    EXPECT_EQ(values_of(slider), (std::vector<double>{25, 75})) << "set quietly to the remembered values";
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(rgb_of(slider, "bordercolor"), (std::vector<int>{40, 60, 200}));
    EXPECT_EQ(rgb_of(slider, "fgcolor"), (std::vector<int>{151, 158, 84}));
    const struct {
        int entry;
        const char *text;
    } expected[] = {{15, "600 samples"}, {39, "275 ms"}, {63, "1.1 seconds"}, {87, "3.5 seconds"}, {111, "16 seconds"}};
    for (size_t n = 0; n < labels.size(); n++) {
        SCOPED_TRACE(expected[n].text);
        const std::vector<double> r = rect_of(labels[n]);
        EXPECT_EQ(r[0], 42);
        // The area is 254 high, so each of the 127 steps takes 2 units. Entry 63 lands at 20 +
        // 126, and the label's top is 10 above that, at 136.
        EXPECT_DOUBLE_EQ(r[1], 20 + expected[n].entry / 127.0 * 254 - 10);
        // The area ends at 160 and the labels start at 42, just right of the 30 wide slider, which
        // leaves 118.
        EXPECT_GE(r[2], 118);
        EXPECT_STREQ(object_attr_getsym(jbox_get_object(labels[n]), gensym("text"))->name, expected[n].text);
        EXPECT_EQ(rgb_of(labels[n], "textcolor"), (std::vector<int>{200, 20, 20}));
    }

    layout({15, 30, 150, 300});
    // Six boxes are the slider and its five labels.
    EXPECT_EQ(jpatcher_get_count(patcher), 6) << "a second layout makes nothing";
    EXPECT_EQ(rect_of(slider), (std::vector<double>{15, 30, 30, 300})) << "it only moves the slider";

    // A change by hand: both ends stored, remembered for every audio owner,
    // and the browser asked to start its query over.
    atom range[2];
    atom_setlong(range, 10);
    atom_setlong(range + 1, 117);
    object_method_typed(slider, gensym("set"), 2, range, nullptr);
    // The values are set first and the notice is sent by hand in place of the pointer. The two
    // calls together must lead to exactly one request.
    object_notify(jbox_get_object(slider), gensym("modified"), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"initquery"}));
    // The table runs against the slider, so the ends swap: the upper end 117 picks entry 10 as the
    // first bound, and the lower end 10 picks entry 117 as the second.
    EXPECT_EQ(bounds(), (std::pair<double, double>{qor::owners::kDurationMap[127 - 117], qor::owners::kDurationMap[127 - 10]}));
    EXPECT_EQ(bounds_of(fresh_owner()).first, qor::owners::kDurationMap[127 - 117])
        << "a new owner starts from the values chosen last";

    object_method(owner, gensym("close"));
    EXPECT_EQ(jpatcher_get_count(patcher), 0) << "close frees the slider and its labels";
}

TEST_F(AudioSlider, TheOptionAsksForANewQueryOnlyWhenChanged) {
    lay_out(owner);
    const std::vector<object *> radios = boxes_of(patcher, "radiogroup");
    ASSERT_EQ(radios.size(), 1u);
    const auto statement = [this] {
        const categoryowner_statement *sql = nullptr;
        // The owner hands out a pointer to its statement. The lambda returns a copy of the text,
        // so a later query cannot change a string already taken.
        method_of<query_fn>(owner, "query")(owner, gensym(""), nullptr, &sql);
        return sql->text;
    };
    EXPECT_EQ(statement().find("NOT LIKE"), std::string::npos);
    // Zero turns the option off. The check before it shows that the option starts turned on, with
    // no condition in the statement.
    object_method(radios[0], gensym("int"), 0L);
    EXPECT_EQ(heard, (std::vector<std::string>{"sendquery"})) << "the tabs stay: no \"updatefiltertabs\"";
    EXPECT_NE(statement().find("NOT LIKE"), std::string::npos) << "built-in content left out";
    object_method(radios[0], gensym("int"), 1L);
    object_method(owner, gensym("close"));
    EXPECT_TRUE(boxes_of(patcher, "radiogroup").empty());
}

} // namespace
} // namespace qor::test::audio
