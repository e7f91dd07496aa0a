// Exporting a document's real window: the PNG's pixels at each box's place
// are the colours the server shows for the same canvas points, at twice
// the size for 144 dots per inch; the user's window looks the same after;
// the selection alone exports the selected box; without a file name the
// save panel proposes the patcher's name in its folder, and a cancel
// writes nothing.
#include "support/document_window_harness.h"
#include "support/test_paths.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_export.h"
#include "patcherview/view/patcherview_image.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"

#include "graphics/surface/image_surface.h"
#include "qor/atom.h"
#include "qor/filedialog.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/patcher.h"
#include "qor/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::near_rgb;
using qor::test::TempFolder;

// Builds the path of a test document from the directory macro. The save panel test uses the same
// macro to work out the folder it expects the panel to start in.
std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document: the editing background (0.8, 0.6, 0.4), a box at
// (60, 40) of 80 x 22 filled with (0.25, 0.3, 0.35) and one at (200, 120)
// of 100 x 22 filled with (0.9, 0.15, 0.1).
const juce::Colour kCanvas = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);
// These colours have to match the fills stored in the document; the comparisons allow a difference
// of 3 for rounding to whole colour steps.
const juce::Colour kFirst = juce::Colour::fromFloatRGBA(0.25f, 0.3f, 0.35f, 1.0f);
const juce::Colour kSecond = juce::Colour::fromFloatRGBA(0.9f, 0.15f, 0.1f, 1.0f);

// Answers the save panel in the user's place.
struct SavePanelAnswer {
    // Gets the panel, may choose files in it, and returns the dialog's result: 1 accepts, 0
    // cancels.
    std::function<int(qor::FilePanelComponent &)> answer;
    int asked = 0;
    // Kept so that the destructor can put back whatever responder was there. Instances can
    // therefore nest, provided they end in reverse order.
    qor::DialogResponderSlot previous;
    // Registers its own address as the context, so the object has to stay where it is until the
    // destructor has run.
    explicit SavePanelAnswer(std::function<int(qor::FilePanelComponent &)> a) : answer(std::move(a)) {
        previous = qor::dialog_setresponder(&respond, this);
    }
    ~SavePanelAnswer() { qor::dialog_setresponder(previous.responder, previous.context); }
    // A static function, because the slot takes a plain function with a context pointer; self is
    // the instance given at registration.
    static int respond(void *self, const char *kind, juce::Component &content) {
        auto *me = static_cast<SavePanelAnswer *>(self);
        auto *panel = dynamic_cast<qor::FilePanelComponent *>(&content);
        // Counts each dialog that comes up, also one of another kind, so an unexpected dialog
        // shows in the test's count.
        me->asked++;
        // Anything but a save panel gets 0, the same answer as a cancel.
        return panel && std::string(kind) == "save" ? me->answer(*panel) : 0;
    }
};

// Opens the document in a real window for each test, so exported pixels can be compared with what
// is on the display.
class PatcherViewExportWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a display the test is skipped, not failed. The check comes first because the
        // assertions after it need a window.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("export_boxes.qorpat"))) << harness.failure();
    }
    // Takes canvas coordinates. The harness converts them to a place in the captured window image,
    // which is rounded to the nearest whole pixel.
    juce::Colour shown(const juce::Image &window, double x, double y) {
        const juce::Point<int> at = harness.window_point(x, y).roundToInt();
        return window.getPixelAt(at.x, at.y);
    }
    // Searches the patcher's boxes by id. A box may have no id, hence the test of the symbol
    // before its name is read; an unknown id gives nullptr.
    object *box(const char *id) {
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            if (symbol *name = jbox_get_id(b); name && std::string(name->name) == id)
                return b;
        return nullptr;
    }
    DocumentWindowHarness harness;
};

TEST_F(PatcherViewExportWindow, TheFileShowsEachBoxWhereTheWindowShowsIt) {
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    // Captured before the export, as the reference both for the colours and for the check that the
    // window looks the same afterwards.
    const juce::Image before = harness.pixels();
    ASSERT_TRUE(before.isValid());
    TempFolder folder("qor_export_window");
    // Left, top, width and height on the canvas. At 144 dots per inch each unit takes two pixels,
    // so 280 x 140 becomes 560 x 280.
    const double region[4] = {40, 20, 280, 140};
    ASSERT_EQ(patcherview_doexportimage(harness.view(), folder.full("shown.png").c_str(), 144,
                                        region),
              QERR_NONE);
    const juce::Image file = juce::ImageFileFormat::loadFrom(juce::File(folder.full("shown.png")));
    ASSERT_TRUE(file.isValid());
    EXPECT_EQ(file.getWidth(), 560);
    EXPECT_EQ(file.getHeight(), 280);
    // Points inside each box's fill (right of its text, halfway down) and
    // on the canvas just outside it.
    struct Case {
        const char *what;
        double x, y;
        juce::Colour colour;
    } cases[] = {
        {"first box", 136, 51, kFirst},      {"left of the first", 56, 51, kCanvas},
        {"below the first", 100, 66, kCanvas}, {"second box", 295, 131, kSecond},
        {"right of the second", 304, 131, kCanvas}, {"above the second", 250, 116, kCanvas},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Canvas to file: subtract the region's corner, then double. The first box's point (136,
        // 51) lands on pixel ((136 - 40) * 2, (51 - 20) * 2) = (192, 62).
        const juce::Colour exported = file.getPixelAt(int((c.x - 40) * 2), int((c.y - 20) * 2));
        EXPECT_TRUE(near_rgb(shown(before, c.x, c.y), c.colour, 3)) << "the window";
        EXPECT_TRUE(near_rgb(exported, c.colour, 3)) << exported.toString();
    }
    // Drawing the export at twice the size changed nothing the user sees.
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    // Compared exactly, without the tolerance used above, since both pictures come from the same
    // window.
    const juce::Image after = harness.pixels();
    for (const Case &c : cases)
        EXPECT_EQ(shown(after, c.x, c.y), shown(before, c.x, c.y)) << c.what;
}

TEST_F(PatcherViewExportWindow, TheSelectionAloneExportsTheSelectedBox) {
    object *second = box("obj-2");
    ASSERT_NE(second, nullptr);
    atom one;
    atom_setobj(&one, second);
    harness.canvas()->setSelectedBoxes(1, &one);
    // At 72 dots per inch one canvas unit is one pixel, so the picture should be as wide as the
    // selected box, 100. Exporting both boxes would give 240.
    t_jsurface *s = patcherview_getexportimagesurface_ex(harness.view(), 72, 0, nullptr, 1, 0, {});
    ASSERT_NE(s, nullptr);
    const juce::Image image = jgraphics_image_from_surface(s);
    qrect r{};
    jbox_get_patching_rect(second, &r);
    EXPECT_EQ(image.getWidth(), 100);
    // The bottom edge is rounded in canvas coordinates and the top taken off afterwards, as 142 -
    // 120 = 22 for a height of 22. The height is read from the box, not assumed.
    EXPECT_EQ(image.getHeight(), int(std::lround(120 + r.height)) - 120) << r.height;
    // Right of the text and halfway down: pixel (95, 11) is canvas (295, 131), the point the
    // window test uses for this box.
    EXPECT_TRUE(near_rgb(image.getPixelAt(95, 11), kSecond, 3)) << image.getPixelAt(95, 11).toString();
    // The surface belongs to the caller, who has to destroy it.
    jgraphics_surface_destroy(s);
    // Exporting must leave the user's selection as it was.
    EXPECT_EQ(harness.canvas()->getSelectedBoxes(), std::vector<object *>{second});
}

TEST_F(PatcherViewExportWindow, WithoutANameTheSavePanelProposesThePatchersNameInItsFolder) {
    TempFolder folder("qor_export_window");
    juce::String proposed;
    juce::File start;
    // The lambda notes what the panel proposes before choosing another file, because the choice
    // would replace the proposal. Returning 1 then accepts it.
    SavePanelAnswer save([&](qor::FilePanelComponent &panel) {
        proposed = panel.browser().getSelectedFile(0).getFileName();
        start = panel.browser().getRoot();
        panel.choose({juce::File(folder.full("chosen.png"))});
        return 1;
    });
    // No file name brings up the panel, a resolution of 0 falls back to 72, and no region means
    // the area around all boxes: from x 60 to 300, hence the width of 240.
    ASSERT_EQ(patcherview_doexportimage(harness.view(), nullptr, 0, nullptr), QERR_NONE);
    EXPECT_EQ(save.asked, 1);
    EXPECT_EQ(proposed, juce::String(jpatcher_get_name(harness.patcher())->name) + ".png");
    EXPECT_EQ(start.getFullPathName(),
              juce::File(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures").getFullPathName());
    const juce::Image file = juce::ImageFileFormat::loadFrom(juce::File(folder.full("chosen.png")));
    EXPECT_EQ(file.getWidth(), 240) << "both boxes at 72 dots per inch";
    qrect r{};
    jbox_get_patching_rect(box("obj-2"), &r);
    // From the first box's top at 40 to the second one's rounded bottom edge; a height of 22 gives
    // 142 - 40 = 102.
    EXPECT_EQ(file.getHeight(), int(std::lround(120 + r.height)) - 40);
    // The panel's folder is kept under the export's own key.
    int16_t remembered = 0, chosen = 0;
    // Both folders are compared as path numbers, so differences in how the path is spelled do not
    // matter.
    ASSERT_EQ(fileutils_getdialogpath(FOURCC('e', 'x', 'p', 'i'), &remembered), 0);
    ASSERT_EQ(path_frompathname(folder.dir.c_str(), &chosen, nullptr), QERR_NONE);
    EXPECT_EQ(remembered, chosen);

    // Installed while the first responder is still alive. It takes over now and, being destroyed
    // first, hands back to that one.
    SavePanelAnswer cancel([](qor::FilePanelComponent &) { return 0; });
    // The earlier export is removed, so an empty folder at the end proves that the cancelled one
    // wrote nothing.
    std::filesystem::remove(folder.full("chosen.png"));
    EXPECT_NE(patcherview_doexportimage(harness.view(), nullptr, 0, nullptr), QERR_NONE);
    EXPECT_EQ(cancel.asked, 1);
    EXPECT_TRUE(qor::test::folder_tree(folder.dir).empty());
}

} // namespace
