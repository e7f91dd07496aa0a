/*
** patcherview/components/patchline_info_badge_component.cpp
** The channel-count badge of a multichannel line.
*/
#include "patcherview/components/patchline_info_badge_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/components/patchline_watch.h"


#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {
// Draws a rounded square with the line's channel count in it. Nothing is cached: each paint reads
// the count and the colour from the line's attributes, so a change shows at the next repaint. A
// hidden line shows its badge only while the canvas is unlocked.
constexpr float kCorner = 4.0f;
constexpr double kDarken = 0.2;
} // namespace

PatchlineInfoBadgeComponent::PatchlineInfoBadgeComponent(PatchlineComponent *line)
    : PatchlineBadgeComponent(line) {}

juce::String PatchlineInfoBadgeComponent::getText() const {
    // The attribute call hands back atoms that this method must free. The free depends on the
    // pointer and not on the result, so it also covers a call that fails or returns no values.
    qlong argc = 0;
    atom *argv = nullptr;
    juce::String text;
    if (object_attr_getvalueof(line_->getPatchline(), gensym("channels"), &argc, &argv) ==
            QERR_NONE &&
        argc > 0)
        text = juce::String(atom_getlong(argv));
    if (argv)
        sysmem_freeptr(argv);
    return text;
}

juce::Colour PatchlineInfoBadgeComponent::getFillColour() const {
    qlong argc = 0;
    atom *argv = nullptr;
    // Opaque black stands in for whatever the attribute doesn't give: three values keep alpha at
    // 1, a failed read leaves black, and values after the fourth are ignored.
    double c[4] = {0, 0, 0, 1};
    if (object_attr_getvalueof(line_->getPatchline(), gensym("paintcolor"), &argc, &argv) ==
        QERR_NONE)
        for (qlong i = 0; i < argc && i < 4; i++)
            c[i] = atom_getfloat(argv + i);
    if (argv)
        sysmem_freeptr(argv);
    const jrgba paint = {c[0], c[1], c[2], c[3]};
    jrgba dark;
    jgraphics_jrgba_darker(&dark, &paint, kDarken);
    return juce::Colour::fromFloatRGBA(float(dark.red), float(dark.green), float(dark.blue),
                                       float(dark.alpha));
}

void PatchlineInfoBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    if (patchline_hidden(line_->getPatchline()) && line_->getPatcherComponent()->getLocked())
        return;
    const juce::String text = getText();
    // The square keeps its size, so longer text gets a smaller font: "8" is drawn at 14, "16" at
    // 12 and "128" at 10.
    const float size = text.length() <= 1 ? 14.0f : text.length() == 2 ? 12.0f : 10.0f;
    const float d = diameter_;
    g.addTransform(t);
    g.setColour(getFillColour());
    g.fillRoundedRectangle(0, 0, d, d, kCorner);
    g.setFont(juce::Font("Arial", size, juce::Font::bold));
    g.setColour(juce::Colours::white);
    g.drawText(text, juce::Rectangle<float>(0, 0, d, d), juce::Justification::centred, false);
}
