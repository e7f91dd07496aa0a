/*
** patcherview/components/patchline_info_badge_component.h
** The temporary badge of a multichannel line: its channel count in a
** rounded square, shown while the pointer is over the line.
*/
#pragma once

#include "patcherview/components/patchline_badge_component.h"

class PatchlineInfoBadgeComponent : public PatchlineBadgeComponent {
public:
    explicit PatchlineInfoBadgeComponent(PatchlineComponent *line);

    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    // The channel count as text, empty without one.
    juce::String getText() const;
    // The line's "paintcolor" darkened by 0.2.
    juce::Colour getFillColour() const;
};
