/*
** tests/browser/results/no_picture_drawing_test.cpp
** "no.svg", the drawing a tile shows for a picture that cannot be made:
** shipped among the interface icons, read by the toolkit, black only (so
** that the grids' remapping colours all of it), and drawing a ring with
** a bar across it: ink on the ring and the bar, none beside the bar.
*/
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace {

TEST(NoPictureDrawing, ShippedBlackAndDrawsARingWithABar) {
    const juce::File file(juce::String(qor::test::source_path("app/resources/interfaces/icons")) + "/no.svg");
    ASSERT_TRUE(file.existsAsFile());
    std::unique_ptr<juce::Drawable> drawing = juce::Drawable::createFromSVGFile(file);
    ASSERT_NE(drawing, nullptr);
    EXPECT_FALSE(file.loadFileAsString().contains("#ffffff"));
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    {
        juce::Graphics g(image);
        drawing->drawWithin(g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }
    EXPECT_GT(image.getPixelAt(32, 6).getAlpha(), 200) << "the ring";
    EXPECT_GT(image.getPixelAt(32, 32).getAlpha(), 200) << "the bar";
    EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), 0) << "inside the ring, off the bar";
}

} // namespace
