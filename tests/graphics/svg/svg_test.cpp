// SVG drawings: reading from text, files and resources; the size; the
// cache by file name; drawing at its own size and fitted into a rect,
// checked on the pixels of an offscreen surface; recolouring.
#include "graphics/svg/drawable_remapper.h"
#include "graphics/surface/surface_record.h"
#include "graphics/svg/svg_record.h"
#include "platform/files/bundle_resources.h"

#include "files/paths/path_internal.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 100 x 50 red rect, a half-transparent red square and an invisible one.
const char *const kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" viewBox=\"0 0 100 50\">"
    "<rect x=\"0\" y=\"0\" width=\"60\" height=\"50\" fill=\"#ff0000\"/>"
    "<rect x=\"60\" y=\"0\" width=\"20\" height=\"50\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"
    "<rect x=\"80\" y=\"0\" width=\"20\" height=\"50\" fill=\"#00ff00\" fill-opacity=\"0\"/>"
    "</svg>";

struct Canvas {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 100, 100);
    t_jgraphics *g = jgraphics_create(surface);
    ~Canvas() {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
    juce::Colour at(int x, int y) const { return surface->image.getPixelAt(x, y); }
};

// Drawings are components: the test's thread is their message thread.
class Svg : public testing::Test {
    juce::ScopedJuceInitialiser_GUI gui;
};

bool reddish(juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 40 && c.getBlue() < 40; }

TEST_F(Svg, TextParsesOrIsRefused) {
    t_jsvg *svg = jsvg_create_from_xmlstring(kIcon);
    ASSERT_NE(svg, nullptr);
    ASSERT_NE(svg->drawable, nullptr);
    double w = -1, h = -1;
    jsvg_get_size(svg, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    jsvg_get_size(svg, nullptr, &h);
    jsvg_destroy(svg);

    jsvg_get_size(nullptr, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(jsvg_create_from_xmlstring("this is not xml"), nullptr);
    EXPECT_EQ(jsvg_create_from_xmlstring(""), nullptr);
    // Not UTF-8: refused before the parser can walk past its end.
    EXPECT_EQ(jsvg_create_from_xmlstring("<a>o></n\xc1\xc1\xc1\xc1ote>"), nullptr);
    EXPECT_EQ(jsvg_create_from_xmlstring(nullptr), nullptr);
    // XML that is no drawing still gives a handle, without a drawing.
    t_jsvg *other = jsvg_create_from_xmlstring("<note><to>x</to></note>");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->drawable, nullptr);
    jsvg_render(other, nullptr);
    jsvg_destroy(other);
    jsvg_destroy(nullptr);
}

// Drawings whose numbers would overflow the renderer's int clip are
// refused with a console error: the handle holds no drawing, and drawing
// it does nothing. Extreme view boxes and plain large ones side by side.
TEST_F(Svg, DrawingsOutOfRangeAreRefused) {
    struct Case {
        const char *attributes, *content;
        bool drawn;
    };
    const Case cases[] = {
        {"width=\"20\" height=\"20\"", "<circle cx=\"10\" cy=\"10\" r=\"4\" stroke=\"#0f0\" stroke-width=\"4e22\"/>", false},
        {"width=\"59\" height=\"20\" viewBox=\"3e37 0 41 20\"", "<circle cy=\"10\" r=\"4\"/>", false},
        {"width=\"20\" height=\"20\" viewBox=\"0 0 41 2e25\"", "<circle cy=\"10\" r=\"4\"/>", false},
        {"width=\"20\" height=\"20\" viewBox=\"0 0 100000 100000\"", "<rect width=\"100000\" height=\"100000\"/>", true},
        {"width=\"20\" height=\"20\" viewBox=\"-500 -500 1000 1000\"", "<circle r=\"400\"/>", true},
        // Exponents longer than an int holds read as infinite and as zero,
        // never as a wrapped number.
        {"width=\"20\" height=\"20\" viewBox=\"0 0 41 2E33333333333333333333\"", "<circle cy=\"10\" r=\"4\"/>", true},
        {"width=\"20\" height=\"20\"", "<circle cx=\"10\" cy=\"10\" r=\"4e-99999999999999\"/>", true},
    };
    for (const Case &c : cases) {
        const std::string text = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") +
                                 c.attributes + ">" + c.content + "</svg>";
        qor::test::PostCapture posts;
        t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
        ASSERT_NE(svg, nullptr) << text;
        EXPECT_EQ(svg->drawable != nullptr, c.drawn) << text;
        EXPECT_EQ(posts.contains("cannot be drawn"), !c.drawn) << text;
        Canvas canvas;
        jsvg_render(svg, canvas.g);
        qrect rect{0, 0, 64, 64};
        jgraphics_draw_jsvg(canvas.g, svg, &rect, JGRAPHICS_SVG_VIEWBOX, 1.0);
        jsvg_destroy(svg);
    }
}

// A path whose text ends in a horizontal or vertical line command with no
// number after it is read to its end and no further; what came before is
// drawn.
TEST_F(Svg, APathEndingInABareLineCommandStopsAtItsEnd) {
    // Blanks after the command put the end at each place within the
    // text's four-byte allocation unit, where a step past it is seen.
    std::vector<std::string> paths{"M0 0 L4N4juce12DrawablePathE,"};
    for (const char *command : {"h", "V", "v,"})
        for (const char *blanks : {"", " ", "  ", "   "})
            paths.push_back(std::string("M2 2 L18 18 ") + command + blanks);
    for (const std::string &d : paths) {
        const std::string text = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                             "width=\"20\" height=\"20\"><path d=\"") +
                                 d + "\" stroke=\"#000\"/></svg>";
        t_jsvg *svg = jsvg_create_from_xmlstring(text.c_str());
        ASSERT_NE(svg, nullptr) << d;
        EXPECT_NE(svg->drawable, nullptr) << d;
        Canvas canvas;
        jsvg_render(svg, canvas.g);
        jsvg_destroy(svg);
    }
}

TEST_F(Svg, RenderAtOwnSizeThroughTheUserMatrix) {
    t_jsvg *svg = jsvg_create_from_xmlstring(kIcon);
    Canvas c;
    jgraphics_translate(c.g, 0, 50);
    jsvg_render(svg, c.g);
    EXPECT_EQ(c.at(30, 25).getAlpha(), 0);
    EXPECT_TRUE(reddish(c.at(30, 75)));
    EXPECT_EQ(c.at(90, 75).getAlpha(), 0);
    jsvg_destroy(svg);
}

TEST_F(Svg, FittedCentredIntoTheRect) {
    t_jsvg *svg = jsvg_create_from_xmlstring(kIcon);
    Canvas c;
    // The user matrix does not apply to the fitted form.
    jgraphics_translate(c.g, 30, 30);
    qrect rect{0, 0, 50, 50};
    jgraphics_draw_jsvg(c.g, svg, &rect, 0, 1.0);
    // 100 x 50 into 50 x 50: 50 x 25, from y 12.5 to 37.5.
    EXPECT_EQ(c.at(10, 8).getAlpha(), 0);
    EXPECT_TRUE(reddish(c.at(10, 25)));
    EXPECT_EQ(c.at(10, 42).getAlpha(), 0);
    EXPECT_EQ(c.at(60, 60).getAlpha(), 0);
    // Half the opacity halves the alpha.
    Canvas faint;
    jgraphics_draw_jsvg(faint.g, svg, &rect, 0, 0.5);
    EXPECT_NEAR(faint.at(10, 25).getAlpha(), 128, 2);
    // The view box with its clip gives the same placement here.
    Canvas boxed;
    jgraphics_draw_jsvg(boxed.g, svg, &rect, JGRAPHICS_SVG_VIEWBOX, 1.0);
    EXPECT_EQ(boxed.at(10, 8).getAlpha(), 0);
    EXPECT_TRUE(reddish(boxed.at(10, 25)));
    // A rect without width or height draws nothing.
    Canvas none;
    for (qrect r : {qrect{0, 0, 0, 50}, qrect{0, 0, 50, 0}})
        jgraphics_draw_jsvg(none.g, svg, &r, 0, 1.0);
    EXPECT_EQ(none.at(10, 25).getAlpha(), 0);
    jsvg_destroy(svg);
}

TEST_F(Svg, ViewBoxClipsWhatLiesOutside) {
    // The circle reaches beyond the view box: only the box's part shows.
    t_jsvg *svg = jsvg_create_from_xmlstring(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
        "<rect x=\"-10\" y=\"0\" width=\"30\" height=\"10\" fill=\"#ff0000\"/></svg>");
    Canvas c;
    qrect rect{25, 25, 50, 50};
    jgraphics_draw_jsvg(c.g, svg, &rect, JGRAPHICS_SVG_VIEWBOX, 1.0);
    EXPECT_TRUE(reddish(c.at(50, 50)));
    EXPECT_EQ(c.at(10, 50).getAlpha(), 0);
    EXPECT_EQ(c.at(90, 50).getAlpha(), 0);
    jsvg_destroy(svg);
}

TEST_F(Svg, RemapByValueAndSingleColour) {
    t_jsvg *svg = jsvg_create_from_xmlstring(kIcon);
    t_jsvg_remap *remap = jsvg_remap_create(svg);
    const jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    jsvg_remap_addcolor(remap, &red, &white);
    jsvg_remap_addcolor(remap, &red, &blue); // replaces the first entry
    t_jsvg *mapped = nullptr;
    jsvg_remap_perform(remap, &mapped);
    ASSERT_NE(mapped, nullptr);
    Canvas c;
    jsvg_render(mapped, c.g);
    EXPECT_EQ(c.at(30, 25).getARGB(), 0xff0000ffu);
    // Half-transparent red has another ARGB value: untouched.
    EXPECT_GT(c.at(70, 25).getRed(), 100);
    EXPECT_EQ(c.at(70, 25).getBlue(), 0);
    jsvg_destroy(mapped);

    // The original is not changed by remapping.
    Canvas original;
    jsvg_render(svg, original.g);
    EXPECT_TRUE(reddish(original.at(30, 25)));

    jsvg_remap_addsinglecolor(remap, &blue);
    jsvg_remap_perform(remap, &mapped);
    Canvas single;
    jsvg_render(mapped, single.g);
    EXPECT_EQ(single.at(30, 25).getARGB(), 0xff0000ffu);
    EXPECT_EQ(single.at(70, 25).getARGB(), 0xff0000ffu);
    // The fully transparent shape stays invisible.
    EXPECT_EQ(single.at(90, 25).getAlpha(), 0);
    jsvg_destroy(mapped);
    jsvg_remap_destroy(remap);
    jsvg_destroy(svg);
}

TEST_F(Svg, RemapperLeavesGradientsAndKeepsModeOnClear) {
    t_jsvg *svg = jsvg_create_from_xmlstring(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
        "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\"/>"
        "<stop offset=\"1\" stop-color=\"#ff0000\"/></linearGradient></defs>"
        "<rect width=\"10\" height=\"10\" fill=\"url(#g)\" stroke=\"#ff0000\"/></svg>");
    DrawableRemapper remapper(svg->drawable);
    remapper.setSingleMapColor(juce::Colours::blue);
    remapper.setMapColor(juce::Colours::red, juce::Colours::white);
    remapper.clear();
    std::unique_ptr<juce::Drawable> copy = remapper.createRemappedCopy();
    ASSERT_NE(copy, nullptr);
    const juce::DrawableShape *shape = nullptr;
    std::function<void(juce::Component &)> find = [&](juce::Component &parent) {
        for (juce::Component *child : parent.getChildren()) {
            if (auto *s = dynamic_cast<juce::DrawableShape *>(child))
                shape = s;
            else
                find(*child);
        }
    };
    find(*copy);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->getFill().isGradient());
    EXPECT_EQ(shape->getStrokeFill().colour, juce::Colours::blue);
    DrawableRemapper empty(nullptr);
    EXPECT_EQ(empty.createRemappedCopy(), nullptr);
    jsvg_destroy(svg);
}

class SvgFiles : public Svg {
protected:
    void SetUp() override {
        Svg::SetUp();
        dir.put("icon.svg", kIcon);
        dir.put("broken.svg", "<<<");
        ASSERT_EQ(path_frompathname(dir.dir.c_str(), &path, nullptr), 0);
        if (!fileformat_suffixtotype(gensym(".svg")))
            fileformat_add(gensym(".svg"), gensym("svg "), 0, gensym("SVG"), gensym(""));
        previous = path_getdefault();
        path_setdefault(path, 0);
    }
    void TearDown() override {
        jgraphics_shutdown();
        if (previous < 0)
            path_restoredefault(previous);
        else
            qor::path_cleardefault();
    }
    qor::test::TempFolder dir{"qor_svg"};
    int16_t path = 0, previous = 0;
};

TEST_F(SvgFiles, ReadFromFilesAndResources) {
    t_jsvg *svg = jsvg_create_from_file("icon.svg", path);
    ASSERT_NE(svg, nullptr);
    EXPECT_NE(svg->drawable, nullptr);
    jsvg_destroy(svg);
    EXPECT_EQ(jsvg_create_from_file("broken.svg", path), nullptr);
    EXPECT_EQ(jsvg_create_from_file("missing.svg", path), nullptr);

    _qbundle *bundle = qor::bundle_create(dir.dir.c_str());
    t_jsvg *res = jsvg_create_from_resource(bundle, "icon");
    ASSERT_NE(res, nullptr);
    EXPECT_NE(res->drawable, nullptr);
    jsvg_destroy(res);
    EXPECT_EQ(jsvg_create_from_resource(bundle, "nothing"), nullptr);
    qor::bundle_free(bundle);
}

TEST_F(SvgFiles, CacheKeepsOneDrawingUntilUncached) {
    void *drawable = nullptr;
    void *first = jsvg_load_drawable(gensym("icon.svg"), &drawable);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, drawable);
    EXPECT_EQ(jsvg_load_drawable(gensym("icon.svg"), nullptr), first);

    // Changed on disk: the cache still answers the old drawing until it is
    // uncached; then the file is read anew.
    dir.put("icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"7\" height=\"9\">"
                        "<rect width=\"7\" height=\"9\" fill=\"#000\"/></svg>");
    t_jsvg *cached = nullptr;
    jsvg_load_cached(gensym("icon.svg"), &cached);
    double w = 0, h = 0;
    jsvg_get_size(cached, &w, &h);
    EXPECT_EQ(w, 100);
    jsvg_uncache_drawable(gensym("icon.svg"));
    jsvg_load_cached(gensym("icon.svg"), &cached);
    jsvg_get_size(cached, &w, &h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);

    t_jsvg *untouched = reinterpret_cast<t_jsvg *>(0x1);
    jsvg_load_cached(gensym("nowhere.svg"), &untouched);
    EXPECT_EQ(untouched, reinterpret_cast<t_jsvg *>(0x1));
    EXPECT_EQ(jsvg_load_drawable(gensym("nowhere.svg"), nullptr), nullptr);
    jsvg_uncache_drawable(gensym("nowhere.svg"));
}

} // namespace
