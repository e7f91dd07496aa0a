/*
** graphics/images/missing_image.cpp
** The picture shown for image data that cannot be read: a mid-grey field
** in a lighter grey border, with "Missing" and "Image" in white on two
** centred lines. Drawn on first use and kept; every caller gets the same
** pixels to copy.
*/
#include "graphics/images/images.h"

#include <cstring>
#include <mutex>
#include <vector>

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
    // Kept as plain bytes: a toolkit image in a static would outlive the
    // toolkit's own bookkeeping at exit.
    static std::once_flag once;
    static std::vector<uint8_t> kept;
    std::call_once(once, [] {
        const juce::Image drawn = draw_missing_image();
        const juce::Image::BitmapData from(drawn, juce::Image::BitmapData::readOnly);
        kept.resize(size_t(kSide) * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            std::memcpy(kept.data() + size_t(y) * kSide * 4, from.getLinePointer(y),
                        size_t(kSide) * 4);
    });
    // Each caller gets pixels of its own to draw on.
    juce::Image image(juce::Image::ARGB, kSide, kSide, false);
    const juce::Image::BitmapData to(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < kSide; ++y)
        std::memcpy(to.getLinePointer(y), kept.data() + size_t(y) * kSide * 4, size_t(kSide) * 4);
    return image;
}

} // namespace qor
