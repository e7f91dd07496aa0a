/*
** graphics/images/missing_image.cpp
** The picture shown for image data that cannot be read: a mid-grey field
** in a lighter grey border, with "Missing" and "Image" in white on two
** centred lines. Drawn on first use and kept; every caller gets the same
** pixels to copy.
*/
#include "graphics/images/images.h"

#include <mutex>

namespace qor {
namespace {

constexpr int kSide = 512;
constexpr float kBorder = 16.0f;

juce::Image draw_missing_image() {
    juce::Image image(juce::Image::ARGB, kSide, kSide, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(0xffb4b4b4));
    g.setColour(juce::Colour(0xff808080));
    g.fillRect(juce::Rectangle<float>(0, 0, kSide, kSide).reduced(kBorder));
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(96.0f, juce::Font::bold));
    const int line = 110;
    g.drawText("Missing", 0, kSide / 2 - line, kSide, line, juce::Justification::centred, false);
    g.drawText("Image", 0, kSide / 2, kSide, line, juce::Justification::centred, false);
    return image;
}

} // namespace

juce::Image missing_image() {
    static std::once_flag once;
    static juce::Image kept;
    std::call_once(once, [] { kept = draw_missing_image(); });
    // The caller's surface owns pixels of its own, so drawing on it
    // never reaches the kept picture.
    return kept.createCopy();
}

} // namespace qor
