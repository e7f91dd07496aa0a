// The colour pop-up's logic with a fake owner: the generated patcher's
// boxes, rectangles and hidden lines, where the pop-up stands, what it
// sends its owner, its fill modes, and the palette steps and cells.
#include "styles/colorpopup/colorpopup_fixture.h"

#include "patcher/lines/patcher_lines.h"
#include "qor/atomarray.h"
#include "qor/patchline.h"

#include <algorithm>
#include <cstring>

namespace qor::test {
namespace {

// Drives a pop-up by calling its functions and by sending it the notifications its widgets would
// send, then checks the boxes, the owner's fields and a shared text log. The log returned by
// heard() collects what the fakes receive, so tests clear it just before a step whose messages
// they count or index. This helper wants a whole entry to match, numbers included, while
// count_heard matches only the start of an entry. The current pop-up and the current palette are
// shared beyond a single pop-up, which is why some tests free or reset them by hand.
bool heard_line(const std::string &line) {
    return std::find(heard().begin(), heard().end(), line) != heard().end();
}

// rfind(prefix, 0) can match only at position 0, so this is a starts-with test: "updatecolor"
// counts "updatecolor 0.250 ..." whatever colour follows.
int count_heard(const std::string &prefix) {
    return int(std::count_if(heard().begin(), heard().end(),
                             [&](const std::string &s) { return s.rfind(prefix, 0) == 0; }));
}

// Every box of the pop-up at its place, for the four kinds of callers.
TEST_F(ColorPopup, EveryBoxStandsAtItsRectangleForEachKindOfPopUp) {
    struct Row {
        colorpopup_role role;
        const char *qorclass;
        double x, y, w, h; // y before d
        bool gradient_only;
    };
    // A title and its "clickscreen" share one rectangle on purpose, so the whole text can be
    // clicked; move one and the other has to move with it.
    const Row rows[] = {
        {CP_SATURATION, "sw3", 3, 38, 198, 54, false},
        {CP_VARIATION_TITLE, "comment", 3, 94, 122, 14, false},
        {CP_VARIATION_CLICK, "clickscreen", 3, 94, 122, 14, false},
        {CP_VARIATION, "sw4", 3, 114, 198, 30, false},
        {CP_OPACITY_LABEL, "comment", 3, 143, 38, 14, false},
        {CP_OPACITY_SLIDER, "slider", 50, 148, 105, 12, false},
        {CP_OPACITY_VALUE, "comment", 159, 143, 41, 14, false},
        {CP_HEX, "comment", 172, 92, 26, 14, false},
        {CP_GRID, "sw5", 3, 164, 198, 58, false},
        {CP_NEXT, "comment", 20, 224, 16, 14, false},
        {CP_PREV, "comment", 3, 224, 16, 14, false},
        {CP_PALETTE_NAME, "comment", 45, 224, 118, 14, false},
        {CP_PALETTE_CLICK, "clickscreen", 45, 224, 118, 14, false},
        {CP_PREVIEW, "filldemo", 3, 3, 198, 198, true},
        {CP_ANGLE, "comment", 3, 203, 98, 14, true},
        {CP_BLEND, "comment", 98, 203, 100, 14, true},
    };
    // d is how far the widgets are pushed down by the rows above them: 26 for flag 8 and 39 for
    // flags 1 and 2 together, so flags 11 give 65. The height grows by the same amount, 247 + 65 =
    // 312.
    struct Kind {
        qlong flags;
        double d, height, huex;
        double panely;
    };
    for (const Kind k : {Kind{0, 0, 247, 30, 14}, Kind{8, 26, 273, 30, 40}, Kind{3, 39, 286, 3, 16},
                         Kind{11, 65, 312, 3, 16}}) {
        SCOPED_TRACE("flags " + std::to_string(k.flags));
        t_colorpopup *x = shown(well(), k.flags);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->patcher, nullptr);
        EXPECT_EQ(x->viewrect.width, 204);
        EXPECT_EQ(x->viewrect.height, k.height);
        // The pop-up is centred under the anchor: the middle at 300 + 20, less half the width of
        // 204, gives 218.
        EXPECT_EQ(x->viewrect.x, 300 + 20 - 102);
        EXPECT_EQ(x->viewrect.y, 220);
        const qrect hue = rect_of(x->box[CP_HUE]);
        EXPECT_EQ(hue.x, k.huex);
        EXPECT_EQ(hue.y, 4 + k.d);
        // The panel icon does not simply move by d: with flags 3 and with flags 11 it stays at 16,
        // so its place is listed for each kind.
        EXPECT_EQ(rect_of(x->box[CP_ICON_PANEL]).y, k.panely);
        for (const Row &r : rows) {
            SCOPED_TRACE(r.qorclass + std::string(" row at y ") + std::to_string(int(r.y)));
            // Rows marked gradient_only must be absent without flag 8, so a null box is the
            // expected result there and the remaining checks are skipped.
            const bool there = !r.gradient_only || (k.flags & 8);
            ASSERT_EQ(x->box[r.role] != nullptr, there);
            if (!there)
                continue;
            EXPECT_EQ(object_classname(x->box[r.role]), gensym(r.qorclass));
            const qrect got = rect_of(x->box[r.role]);
            EXPECT_EQ(got.x, r.x);
            // With flags 11 the saturation area, for example, is expected at 38 + 65 = 103.
            EXPECT_EQ(got.y, r.y + k.d);
            EXPECT_EQ(got.width, r.w);
            EXPECT_EQ(got.height, r.h);
        }
        EXPECT_EQ(x->box[CP_CAPTION] != nullptr, (k.flags & 1) != 0);
        // The pop-up itself must be the listener of the click area, or a click on the hex text
        // would not reach it.
        EXPECT_EQ(object_attr_getobj(x->box[CP_HEX_CLICK], gensym("listener")), x);
        EXPECT_EQ(text_in(x->box[CP_VARIATION_TITLE]), "mix with black  \xE2\x96\xBE");
        EXPECT_EQ(text_in(x->box[CP_HEX]), "#  \xE2\x96\xBE");
        EXPECT_EQ(text_in(x->box[CP_OPACITY_VALUE]), "75%") << "the owner's alpha 0.75";
        // Each kind is freed before the next is shown, so the next turn starts with no current
        // pop-up.
        object_free(&x->ob);
        EXPECT_EQ(colorpopup_current(), nullptr);
    }
}

// The eight hidden lines between the widgets, each into inlet 0.
TEST_F(ColorPopup, TheWidgetsAreJoinedByHiddenLines) {
    t_colorpopup *x = shown(well(), 0);
    ASSERT_NE(x, nullptr);
    struct Line {
        colorpopup_role from;
        qlong outlet;
        colorpopup_role to;
    };
    const Line lines[] = {{CP_GRID, 0, CP_HUE},        {CP_GRID, 0, CP_SATURATION},   {CP_GRID, 0, CP_VARIATION},
                          {CP_GRID, 1, CP_OPACITY_SLIDER}, {CP_HUE, 0, CP_SATURATION},  {CP_SATURATION, 0, CP_VARIATION},
                          {CP_VARIATION, 1, CP_GRID},  {CP_OPACITY_SLIDER, 0, CP_GRID}};
    int found = 0;
    for (object *line = jpatcher_get_firstline(x->patcher); line; line = jpatchline_get_nextline(line)) {
        found++;
        EXPECT_TRUE(jpatchline_get_hidden(line));
        const Line *match = nullptr;
        // A line counts as known only if both boxes, the outlet and inlet 0 agree. The boxes alone
        // tell the three lines from grid outlet 0 apart, and the outlet separates them from outlet
        // 1, which feeds the slider.
        for (const Line &l : lines)
            if (jpatchline_get_box1(line) == x->box[l.from] && jpatchline_get_box2(line) == x->box[l.to] &&
                jpatchline_get_outletnum(line) == l.outlet && jpatchline_get_inletnum(line) == 0)
                match = &l;
        EXPECT_NE(match, nullptr) << "a line the pop-up does not make";
    }
    EXPECT_EQ(found, 8);
}

// A caption with quotes, "@" and "%" stays one value of one box.
TEST_F(ColorPopup, ACaptionWithQuotesAndKeysStaysText) {
    FakeWell *w = well();
    // Each odd part would show up as a changed text: "@text" if the caption were parsed as box
    // arguments, "%s" if it were used as a format string.
    w->captiontext = gensym("say \"hi\" @text evil %s 100%");
    w->colorattrname = gensym("bgcolor");
    w->stylemapname = gensym("@bg");
    t_colorpopup *x = shown(w, 3);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(text_in(x->box[CP_CAPTION]), "say \"hi\" @text evil %s 100%");
    EXPECT_EQ(text_in(x->box[CP_ATTRNAME]), "bgcolor (@bg)");
    EXPECT_EQ(rect_of(x->box[CP_ATTRNAME]).y, 20);
}

TEST_F(ColorPopup, TheViewStaysInsideTheWorkArea) {
    struct Case {
        double anchorx;
        double expected;
    };
    // The placement needs no patcher or window: a zeroed struct with only its offset set is
    // enough.
    t_colorpopup probe{};
    probe.offset = 5;
    const qrect work{0, 0, 1280, 1000};
    // The first case fits as centred, at 218. The second would start at 1178 and end at 1382, past
    // 1280, so it is pushed left to 1076. The third would start at -72 and is held at 0.
    for (const Case c : {Case{300, 300 + 20 - 102}, Case{1260, 1280 - 204}, Case{10, 0}}) {
        SCOPED_TRACE(c.anchorx);
        const qrect anchor{c.anchorx, 100, 40, 20};
        qrect r{};
        colorpopup_viewrect(&probe, &anchor, &work, &r);
        EXPECT_EQ(r.x, c.expected);
        // The anchor's bottom edge is 100 + 20, and the offset of 5 makes 125.
        EXPECT_EQ(r.y, 125) << "under the anchor by the offset";
        EXPECT_EQ(r.width, 204);
    }
}

TEST_F(ColorPopup, ItTellsItsOwnerWhatTheWidgetsDo) {
    FakeWell *w = well();
    t_colorpopup *x = shown(w, 0);
    ASSERT_NE(x, nullptr);
    // The opening alone must bring the panel and the widgets to the owner's colour: alpha 0.75
    // goes to the grid as 75 and to the hue strip as 0.750.
    EXPECT_TRUE(heard_line("picker 0 1.000 0.500 0.000 0.750")) << "shown: the panel follows";
    EXPECT_TRUE(heard_line("sw5 float 75"));
    EXPECT_TRUE(heard_line("sw2 colorinfo 11 0.750"));

    // A colour chosen in the grid reaches the owner's "color".
    heard().clear();
    // The eleven atoms are two groups of four floats, then a name, an integer and a float. i % 4
    // == 3 picks slots 3 and 7, the last of each group, which get 0.5; the other six get 0.25.
    atom info[11];
    for (int i = 0; i < 8; i++)
        atom_setfloat(info + i, i % 4 == 3 ? 0.5 : 0.25);
    atom_setsym(info + 8, gensym("mix with black"));
    atom_setlong(info + 9, 0);
    atom_setfloat(info + 10, 0);
    object_notify(x->box[CP_GRID], gensym("colorchosen"), info);
    EXPECT_EQ(text_of(w->color), "0.250 0.250 0.250 0.500");
    EXPECT_TRUE(heard_line("updatecolor 0.250 0.250 0.250 0.500"));
    EXPECT_EQ(text_in(x->box[CP_OPACITY_VALUE]), "50%");

    // The updating guard: an echo while the pop-up pushes is ignored.
    heard().clear();
    // The same atoms reached the owner a moment ago, so silence now can only come from this flag.
    x->updating = 1;
    object_notify(x->box[CP_GRID], gensym("colorchosen"), info);
    x->updating = 0;
    EXPECT_EQ(count_heard("updatecolor"), 0);

    // Drags and the slider's press are brackets of one edit.
    object_notify(x->box[CP_HUE], gensym("drag_start"), nullptr);
    object_notify(x->box[CP_HUE], gensym("drag_end"), nullptr);
    object_notify(x->box[CP_OPACITY_SLIDER], gensym("slider_mousedown"), nullptr);
    object_notify(x->box[CP_OPACITY_SLIDER], gensym("slider_mouseup"), nullptr);
    // One pair comes from the hue drag and one from the slider press, hence two of each.
    EXPECT_EQ(count_heard("colornotify colorwell_begintransaction"), 2);
    EXPECT_EQ(count_heard("colornotify colorwell_endtransaction"), 2);

    // The colour-panel icon opens the system panel.
    object_notify(x->box[CP_ICON_PANEL], gensym("mouseup"), nullptr);
    // The leading 1 marks the request to open the panel, where the earlier 0 only kept it in step.
    // The colour is the one chosen in the grid.
    EXPECT_TRUE(heard_line("picker 1 0.250 0.250 0.250 0.500"));
}

TEST_F(ColorPopup, ASecondPopUpFreesTheFirstAndItsOwnersListenersHearIt) {
    FakeWell *w = well();
    auto *listener = static_cast<object *>(object_alloc(popup_listener_class()));
    owned.push_back(listener);
    // The listener is attached to the owner, not to the pop-up, so it hears "popuphiding" only if
    // the pop-up passes it on through its owner.
    object_attach_byptr_register(listener, w, gensym("nobox"));
    t_colorpopup *first = shown(w, 0);
    ASSERT_EQ(colorpopup_current(), first);
    heard().clear();
    t_colorpopup *second = shown(well(), 8);
    EXPECT_EQ(colorpopup_current(), second);
    EXPECT_EQ(count_heard("popuphiding"), 1);
    // Showing the second pop-up has already freed the first, so its address must leave the list
    // before anything uses it again.
    popups.erase(std::remove(popups.begin(), popups.end(), &first->ob), popups.end());
    object_detach_byptr(listener, w);

    // A click outside frees it.
    object_method(second, gensym("clickinscreen"));
    EXPECT_EQ(colorpopup_current(), nullptr);
    // The click freed the second pop-up too, so no pointer may stay in the list.
    popups.clear();
}

// Fill modes: the icons, the palette boxes and the gradient settings.
TEST_F(ColorPopup, TheSettingsIconSwapsTheWidgetsForTheFillPreview) {
    FakeWell *w = well(1);
    t_colorpopup *x = shown(w, 8);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->filltype, 1);
    EXPECT_EQ(text_in(x->box[CP_FILLMODE]), "Gradient  \xE2\x96\xBE");
    EXPECT_FALSE(jbox_get_hidden(x->box[CP_ICON_COLOR1]));
    EXPECT_TRUE(jbox_get_hidden(x->box[CP_PREVIEW]));

    object_notify(x->box[CP_ICON_SETTINGS], gensym("mouseup"), nullptr);
    EXPECT_EQ(x->editedpart, 2);
    // The preview covers 3 to 201 both ways, over the hue strip, the slider and most of the grid,
    // and the angle text at 203 crosses the grid's last rows. These widgets therefore have to be
    // hidden while it is up.
    for (colorpopup_role hidden : {CP_HUE, CP_GRID, CP_OPACITY_SLIDER, CP_PALETTE_CLICK, CP_NEXT_CLICK})
        EXPECT_TRUE(jbox_get_hidden(x->box[hidden])) << hidden;
    EXPECT_FALSE(jbox_get_hidden(x->box[CP_PREVIEW]));
    EXPECT_FALSE(jbox_get_hidden(x->box[CP_ANGLE]));
    EXPECT_TRUE(heard_line("get"));
    EXPECT_EQ(text_in(x->box[CP_ANGLE]), "Angle: 45.0\xC2\xB0");
    EXPECT_EQ(text_in(x->box[CP_BLEND]), "Blend Point: 50.0%");

    // The preview's change: exactly one "set", then one "updatecolor".
    heard().clear();
    object_notify(x->box[CP_PREVIEW], gensym("fill_dictionary_changed"), nullptr);
    // This must stop the test on failure, since the next two lines index the log. The exact size
    // also catches a change that is sent twice.
    ASSERT_EQ(heard().size(), 2u);
    EXPECT_EQ(heard()[0].rfind("set 1", 0), 0u);
    EXPECT_EQ(heard()[1].rfind("updatecolor", 0), 0u);

    heard().clear();
    object_notify(x->box[CP_ICON_COLOR2], gensym("mouseup"), nullptr);
    EXPECT_EQ(x->editedpart, 1);
    EXPECT_FALSE(jbox_get_hidden(x->box[CP_HUE]));
    EXPECT_TRUE(jbox_get_hidden(x->box[CP_PREVIEW]));
    EXPECT_TRUE(heard_line("picker 0 0.000 0.000 1.000 1.000")) << "editing colour 2";

    // A solid colour again hides the three icons.
    colorpopup_setfilltype(x, 0);
    // The pop-up writes the new fill type through to its owner rather than keeping it to itself.
    EXPECT_EQ(w->filltype, 0);
    EXPECT_TRUE(jbox_get_hidden(x->box[CP_ICON_COLOR1]));
    EXPECT_EQ(text_in(x->box[CP_FILLMODE]), "Color Fill  \xE2\x96\xBE");
}

TEST_F(ColorPopup, ChoosingGradientEditsColourOne) {
    FakeWell *w = well(0);
    t_colorpopup *x = shown(w, 8);
    EXPECT_TRUE(jbox_get_hidden(x->box[CP_ICON_COLOR1]));
    heard().clear();
    colorpopup_setfilltype(x, 1);
    EXPECT_EQ(w->filltype, 1);
    EXPECT_FALSE(jbox_get_hidden(x->box[CP_ICON_COLOR1]));
    // The well starts with a solid fill, so the switch moves editing to its opaque red first
    // gradient colour, which must reach both the owner and the hue strip.
    EXPECT_TRUE(heard_line("updatecolor 1.000 0.000 0.000 1.000")) << "colour 1 is edited";
    EXPECT_TRUE(heard_line("sw2 colorinfo 11 1.000"));
}

// ---- palettes, as any list holds them ----

TEST_F(ColorPopup, ThePaletteStepsStopAtTheEndsAndTheNameShowsTheMenuSign) {
    t_colorpopup *x = shown(well(), 0);
    // The palette index belongs to no single pop-up, so the test sets its own start and puts 0
    // back at the end.
    colorpopup_setcurrentpalette(0);
    colorpopup_prevpalette(x);
    EXPECT_EQ(colorpopup_currentpaletteindex(), 0) << "\xE2\x96\xB2 on the first stays";
    const std::string name = colorpopup_currentpalettename()->name;
    EXPECT_EQ(text_in(x->box[CP_PALETTE_NAME]), name + "  \xE2\x96\xBE");
    // Indices run from 0 to the count less one, so a further step from here must leave the index
    // unchanged.
    const qlong last = colorpopup_palettecount() - 1;
    colorpopup_setcurrentpalette(last);
    colorpopup_nextpalette(x);
    EXPECT_EQ(colorpopup_currentpaletteindex(), last);
    colorpopup_setcurrentpalette(0);
}

TEST_F(ColorPopup, AStoredCellReachesTheUserPalette) {
    t_colorpopup *x = shown(well(), 0);
    colorpopup_setcurrentpalette(0);
    ASSERT_FALSE(colorpopup_currentpaletteisreadonly());
    // The cell number travels inside the pointer argument itself: 5 is the index, not an address
    // to read.
    object_notify(x->box[CP_GRID], gensym("colorstored"), reinterpret_cast<void *>(intptr_t(5)));
    EXPECT_TRUE(x->palettes_changed);
    object *cells = nullptr;
    ASSERT_EQ(dictionary_getatomarray(colorpopup_paletteat(0), gensym("usercolors"), &cells), QERR_NONE);
    atom cell;
    ASSERT_EQ(atomarray_getindex(reinterpret_cast<atomarray *>(cells), 5, &cell), QERR_NONE);
    // The dictionary is borrowed from the palette's array, so it is not freed here; it is read
    // again after the cell is emptied.
    auto *d = static_cast<dictionary *>(atom_getobj(&cell));
    qlong n = 0;
    atom *info = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("colorinfo"), &n, &info), QERR_NONE);
    ASSERT_EQ(n, 11);
    EXPECT_DOUBLE_EQ(atom_getfloat(info + 4), 0.5);

    // A cell the grid answers nothing for is emptied.
    reinterpret_cast<FakeWidget *>(x->box[CP_GRID])->cellcolors = 0;
    object_notify(x->box[CP_GRID], gensym("colorstored"), reinterpret_cast<void *>(intptr_t(5)));
    // An emptied cell keeps its dictionary but loses "colorinfo", so it is the lookup of that key
    // that fails.
    EXPECT_NE(dictionary_getatoms(d, gensym("colorinfo"), &n, &info), QERR_NONE);
}

} // namespace
} // namespace qor::test
