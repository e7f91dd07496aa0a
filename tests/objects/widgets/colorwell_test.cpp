// The colour well: its attributes' start values and shared storage; the
// swatch painted as a disc of its colour, darkened by a press in its left
// two thirds only, in the disabled colour when not enabled, and through a
// preview drawing whose black takes the colour and whose white a colour
// set off from the ground; and the notifications of "set",
// "updatecolor" and "colornotify".
#include "objects/widgets/color_well_component.h"
#include "objects/widgets/colorwell.h"
#include "objects/widgets/widget_fixture.h"
#include "files/paths/path_internal.h"
#include "support/mouse_events.h"
#include "support/temp_folder.h"

#include "qor/attr.h"
#include "qor/fileformat.h"
#include "qor/jgraphics.h"
#include "qor/path.h"

namespace qor::test::widgets {
namespace {

// A black square on a white ground, drawn at the size of a 46-pixel
// well's swatch: the colours the preview maps.
const char *const kSwatch = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\" "
                            "viewBox=\"0 0 40 40\"><path d=\"M0 0h40v40H0z\" fill=\"#ffffff\"/>"
                            "<path d=\"M8 8h24v24H8z\" fill=\"#000000\"/></svg>";

class ColorWellBox : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        dir.put("cp_swatch.svg", kSwatch);
        ASSERT_EQ(path_frompathname(dir.dir.c_str(), &path, nullptr), 0);
        if (!fileformat_suffixtotype(gensym(".svg")))
            fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG"), gensym(""));
        previous = path_getdefault();
        path_setdefault(path, 0);
    }
    void TearDown() override {
        WidgetTest::TearDown();
        jgraphics_shutdown();
        if (previous < 0)
            path_restoredefault(previous);
        else
            qor::path_cleardefault();
    }
    object *well(const std::string &more = "") {
        return make("@qorclass colorwell @patching_rect 0 0 46 26 @color 1 0 0 1 " + more);
    }
    TempFolder dir{"qor_colorwell"};
    int16_t path = 0, previous = 0;
};

TEST_F(ColorWellBox, StartsWithItsStatedValuesAndSharesTheLabel) {
    object *w = well();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getlong(w, gensym("popupoffset")), 4);
    EXPECT_EQ(object_attr_getchar(w, gensym("enable")), 1);
    EXPECT_EQ(object_attr_getsym(w, gensym("colorattrname")), gensym("color"));
    EXPECT_EQ(object_attr_getsym(w, gensym("label")), gensym("color"));
    object_attr_setsym(w, gensym("label"), gensym("bgcolor"));
    EXPECT_EQ(object_attr_getsym(w, gensym("colorattrname")), gensym("bgcolor"));
    EXPECT_EQ(object_attr_getfloat(w, gensym("popupclosetime")), 0);
    EXPECT_EQ(object_attr_getchar(w, gensym("draggable")), 0);
    // "color" is the fill's colour: the pop-up and the cells read it there.
    t_fillspec fill{};
    object_method(w, gensym("get"), &fill);
    EXPECT_EQ(fill.color.red, 1);
    colorwell_getfill(w, &fill);
    EXPECT_EQ(fill.color.red, 1);
}

TEST_F(ColorWellBox, TheSwatchIsADiscDarkenedByAPressInItsLeftTwoThirds) {
    object *w = well();
    ASSERT_NE(w, nullptr);
    ColorWellComponent c(w);
    c.setSize(46, 26); // s = 26: the disc (3, 3, 20, 20)
    auto shot = [&] { return c.createComponentSnapshot(c.getLocalBounds()); };
    juce::Image plain = shot();
    EXPECT_TRUE(near(at(plain, 13, 13), juce::Colours::red, 2));
    EXPECT_EQ(at(plain, 1, 1).getAlpha(), 0);
    EXPECT_EQ(at(plain, 35, 13).getAlpha(), 0) << "the disc is as high as the well";

    const struct {
        float x;
        bool darker;
    } presses[] = {{5, true}, {30.8f, true}, {31.0f, false}, {44, false}};
    for (const auto &p : presses) {
        SCOPED_TRACE(p.x);
        c.mouseDown(pointer_at(c, p.x, 13));
        const juce::Colour got = at(shot(), 13, 13);
        EXPECT_TRUE(near(got, p.darker ? juce::Colours::red.darker(0.5f) : juce::Colours::red, 2))
            << got.toDisplayString(true);
        c.mouseUp(pointer_at(c, p.x, 13, {}, 1, juce::Point<float>(p.x, 13))); // dragged: no pop-up
    }

    object_attr_setchar(w, gensym("enable"), 0);
    EXPECT_TRUE(near(at(shot(), 13, 13), colour("toolbar_disabled_inactive"), 2)) << "whatever its colour";
}

TEST_F(ColorWellBox, APreviewRecoloursItsDrawingByTheColourAndTheGround) {
    object *w = well("@preview swatch @bgcolor 1 1 1 1");
    ASSERT_NE(w, nullptr);
    atom half[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(half + i, i == 0 || i == 3 ? 0.5 : 0.0);
    object_attr_setvalueof(w, gensym("color"), 4, half); // red at alpha 0.5
    ColorWellComponent c(w);
    ASSERT_TRUE(c.hasPreview());
    c.setSize(46, 46); // the drawing at (3, 3, 40, 40): its square 11 to 35
    const juce::Image image = c.createComponentSnapshot(c.getLocalBounds());
    // Black takes a colour that is not opaque through a fill, never as the
    // colour itself; the ground around the square stays mapped.
    EXPECT_FALSE(near(at(image, 23, 23), juce::Colour::fromFloatRGBA(0.5f, 0, 0, 0.5f), 3));
    EXPECT_EQ(at(image, 23, 23).getAlpha(), 255);
    // The upper half shows the colour over black, the lower over white.
    EXPECT_TRUE(near(at(image, 23, 15), juce::Colour::fromFloatRGBA(0.25f, 0, 0, 1), 3))
        << at(image, 23, 15).toDisplayString(true);
    EXPECT_TRUE(near(at(image, 23, 31), juce::Colour::fromFloatRGBA(0.75f, 0.5f, 0.5f, 1), 3))
        << at(image, 23, 31).toDisplayString(true);
    // White becomes the ground's contrasting colour.
    EXPECT_TRUE(near(at(image, 5, 5), juce::Colours::white.contrasting(0.6f), 3)) << at(image, 5, 5).toDisplayString(true);

    // An opaque colour fills the square plainly; the highlight darkens the ground.
    object_attr_setvalueof(w, gensym("color"), 4, half + 0);
    atom red[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(red + i, i == 0 || i == 3 ? 1.0 : 0.0);
    object_attr_setvalueof(w, gensym("color"), 4, red);
    c.setHighlight(true);
    const juce::Image lit = c.createComponentSnapshot(c.getLocalBounds());
    EXPECT_TRUE(near(at(lit, 23, 23), juce::Colours::red, 2));
    EXPECT_TRUE(near(at(lit, 1, 1), juce::Colours::white.darker(0.4f), 2)) << at(lit, 1, 1).toDisplayString(true);

    // A preview file that cannot be found leaves the plain disc.
    object *missing = well("@preview nothing_here");
    ColorWellComponent plain(missing);
    EXPECT_FALSE(plain.hasPreview());
    plain.setSize(26, 26);
    EXPECT_TRUE(near(at(plain.createComponentSnapshot(plain.getLocalBounds()), 13, 13), juce::Colours::red, 2));
}

TEST_F(ColorWellBox, ClientsHearWhatItsEditorsDo) {
    object *w = well();
    ASSERT_NE(w, nullptr);
    auto *heard = listen(w);
    t_fillspec fill{};
    fill.color = {0, 0, 1, 1};
    object_method(w, gensym("set"), &fill, reinterpret_cast<void *>(qlong(0)), reinterpret_cast<void *>(qlong(1)));
    jrgba now{};
    object_attr_getjrgba(w, gensym("color"), &now);
    EXPECT_EQ(now.red, 1) << "shown, not stored";
    object_method(w, gensym("set"), &fill, reinterpret_cast<void *>(qlong(1)), reinterpret_cast<void *>(qlong(0)));
    object_attr_getjrgba(w, gensym("color"), &now);
    EXPECT_EQ(now.blue, 1) << "stored";
    object_method(w, gensym("updatecolor"), &fill.color);
    object_method(w, gensym("colornotify"), gensym("anything_else"));
    object_method(w, gensym("showpopup")); // in no view: nothing opens
    EXPECT_EQ(object_attr_getobj(w, gensym("popup")), nullptr);
    EXPECT_EQ(*heard, (std::vector<std::string>{"colorchanged", "colorchange", "anything_else"}));
}

} // namespace
} // namespace qor::test::widgets
