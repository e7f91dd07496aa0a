// HostColors: the host's reported colours over the built-in defaults, the
// names and texts by index, and class colour attributes that follow a
// host colour in the object defaults or, with flag bit 0, in the style
// overriding them.
#include "support/boot.h"
#include "support/post_capture.h"

#include "parameters/colors/param_global.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/live.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/parameter.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qor::test {
namespace {

// Follows a host colour from the report to where it is read: by name, by index, and in the class
// attributes registered to follow it. report() sends names and colours to the global object and
// get() reads one back. The swatch class and the global object are shared between cases, so a
// registration can outlast its case. TearDown brings back the built-in colours, and the last case
// frees the colour state before it registers anything.
symbol *S(const char *s) { return gensym(s); }

// The box header must come first, since the box functions treat the object as a jbox. Each array
// holds the four doubles its attribute declares.
struct Swatch {
    jbox b;
    double fill[4];
    double frame[4];
};

// Built on the first call and kept, so the class is registered once however many cases use it.
// That call has to come after boot().
qorclass *swatch_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("host_colour_swatch", nullptr, reinterpret_cast<method>(jbox_free),
                                sizeof(Swatch), nullptr, 0);
        jbox_initclass(k, 0);
        for (const char *name : {"fill", "frame"}) {
            class_addattr(k, attr_offset_array_new(S(name), S("float64"), 4, 0, nullptr, nullptr,
                                                   0, std::strcmp(name, "fill") == 0
                                                          ? offsetof(Swatch, fill)
                                                          : offsetof(Swatch, frame)));
            // The grey default differs from the colours the cases report, so a value that did not
            // follow the host can be told apart.
            class_attr_addattr_parse(k, S(name), S("defaultname"), S("float64"), 0,
                                     "0.5 0.5 0.5 1.");
        }
        class_register(S("box"), k);
        class_buildprototype(k);
        return k;
    }();
    return c;
}

// Starts from -1 so a case can see which components were written. Without a result pointer the
// error code is dropped.
jrgba get(const char *name, qerr *result = nullptr) {
    jrgba c = {-1, -1, -1, -1};
    const qerr r = object_parameter_color_get(nullptr, S(name), &c);
    if (result)
        *result = r;
    return c;
}

// The dictionary is freed as soon as the message returns, so the receiver must have taken what it
// needs by then.
void report(std::initializer_list<std::pair<const char *, jrgba>> colours) {
    dictionary *d = dictionary_new();
    for (const auto &[name, c] : colours)
        dictionary_appendjrgba(d, S(name), &c);
    object_method(param_global_new(), S("colors_changed"), d);
    object_free(d);
}

class HostColors : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    // Later tests see the built-in colours again.
    void TearDown() override { param_global_initializecolors(); }
};

TEST_F(HostColors, DefaultsNamesAndTextsByIndex) {
    // A start value that is no expected answer, so the check fails if the result is not stored.
    qerr r = -9;
    jrgba c = get("control_selection", &r);
    EXPECT_EQ(r, QERR_NONE);
    EXPECT_DOUBLE_EQ(c.red, 1.0);
    EXPECT_DOUBLE_EQ(c.green, 181 / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, 50 / 255.0);
    EXPECT_DOUBLE_EQ(c.alpha, 1.0);
    EXPECT_EQ(live_default_color_count(), 42);
    EXPECT_EQ(live_default_color_symbol(6), S("control_selection"));
    EXPECT_EQ(live_default_color_symbol(42), S(""));
    EXPECT_EQ(live_default_color_symbol(-1), S(""));
    // Components are written with six decimals: 135 / 255 gives 0.529412.
    EXPECT_STREQ(live_default_color_rgbastring(0), "0.529412 0.529412 0.529412 1.000000");
    EXPECT_STREQ(live_default_color_rgbastring(42), "");
    object *global = param_global_new();
    EXPECT_EQ(S("param_global_instance")->thing, global);
    EXPECT_NE(S("live_current_colors")->thing, nullptr);
    EXPECT_EQ(object_method(global, S("index_to_colorname"), qlong{41}), S("lcd_control_fg_zombie"));
    // Past the end the message answers null, where the function above answers the empty symbol.
    EXPECT_EQ(object_method(global, S("index_to_colorname"), qlong{42}), nullptr);
    // The index comes back in the pointer a message returns, so it is cast to a number before it
    // is compared.
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(global, S("colorname_to_index"), S("dial_fg"))),
              30);
    EXPECT_EQ(reinterpret_cast<qlong>(object_method(global, S("colorname_to_index"), S("nope"))),
              -1);
}

TEST_F(HostColors, AnUnknownNameSetsOnlyTheAlphaAndAnswersMinusOne) {
    qerr r = 0;
    jrgba c = get("no_such_colour", &r);
    EXPECT_EQ(r, QERR_GENERIC);
    // Red keeps the -1 from get(), which shows that the colour was left alone and just the alpha
    // was filled in.
    EXPECT_EQ(c.red, -1);
    EXPECT_EQ(c.alpha, 1.0);
}

TEST_F(HostColors, ReportedColoursWinAndReachRegisteredDefaults) {
    qorclass *k = swatch_class();
    class_parameter_register_default_color(k, S("fill"), S("control_selection"));
    report({{"control_selection", jrgba{1, 1, 1, 1}}, {"not_a_host_name", jrgba{0, 1, 0, 1}}});
    jrgba c = get("control_selection");
    EXPECT_EQ(c.red + c.green + c.blue, 3.0);
    jrgba idx = {};
    live_default_color_rgba(&idx, 6);
    EXPECT_EQ(idx.green, 1.0) << "the index answers the reported colour too";
    EXPECT_EQ(get("not_a_host_name").green, 1.0) << "kept, though no registration follows it";

    object *defaults = static_cast<object *>(object_method(param_global_new(), S("getdefaults")));
    ASSERT_NE(defaults, nullptr);
    double fill[4] = {};
    // The object defaults name an attribute by class and attribute joined with an underscore. The
    // answer is the number of values read.
    ASSERT_EQ(object_attr_getdouble_array(defaults, S("host_colour_swatch_fill"), 4, fill), 4);
    EXPECT_EQ(fill[0] + fill[1] + fill[2] + fill[3], 4.0) << "white in the object defaults";

    // A later registration of the attribute replaces the earlier one.
    class_parameter_register_default_color(k, S("fill"), S("value_arc"));
    // Both colours are in one report: blue for the new registration, red for the replaced one. If
    // the old one still acted, fill[0] could end up 1.
    report({{"value_arc", jrgba{0, 0, 1, 1}}, {"control_selection", jrgba{1, 0, 0, 1}}});
    object_attr_getdouble_array(defaults, S("host_colour_swatch_fill"), 4, fill);
    EXPECT_EQ(fill[2], 1.0);
    EXPECT_EQ(fill[0], 0.0);
}

TEST_F(HostColors, FlagBitZeroFollowsInTheStyleOverride) {
    qorclass *k = swatch_class();
    class_parameter_register_default_color_flags(k, S("frame"), S("led_bg"), 1);
    auto *style = static_cast<object *>(object_method(param_global_new(), S("getstyleoverride")));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(object_attr_getsym(style, S("parentstyle")), S("global"));
    report({{"led_bg", jrgba{0.25, 0.5, 0.75, 1}}});
    qlong n = 0;
    atom *v = nullptr;
    // The style hands out a new atom array, which the caller frees below.
    ASSERT_EQ(style_getvalueof(reinterpret_cast<t_style *>(style), S("frame"), S("frame"),
                               S("host_colour_swatch"), &n, &v, nullptr),
              QERR_NONE);
    ASSERT_EQ(n, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(v + 1), 0.5);
    // Blue is the telling component: 0.75 differs from the class default of 0.5, while the green
    // reported is the same as that default.
    EXPECT_DOUBLE_EQ(atom_getfloat(v + 2), 0.75);
    sysmem_freeptr(v);
}

TEST_F(HostColors, ARegistrationWhoseColourWasNeverReportedIsSkippedWithALine) {
    // Made afresh: no colour reported yet, no registration.
    param_global_free_colors();
    EXPECT_EQ(S("live_current_colors")->thing, nullptr);
    qorclass *k = swatch_class();
    class_parameter_register_default_color(k, S("fill"), S("meter_bg"));
    PostCapture posts;
    // The report leaves out meter_bg, the colour the registration follows, so the update has no
    // value for it and must say so in a post.
    report({{"selection", jrgba{0, 0, 0, 1}}});
    EXPECT_TRUE(posts.contains("missing colorname in ColorsChanged(): meter_bg"));
}

} // namespace
} // namespace qor::test
