/*
** patcherview/components/patchline_info_badge_component.cpp
** The channel-count badge of a multichannel line.
*/
#include "patcherview/components/patchline_info_badge_component.h"

PatchlineInfoBadgeComponent::PatchlineInfoBadgeComponent(PatchlineComponent *line) : PatchlineBadgeComponent(line) {}
void PatchlineInfoBadgeComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}
juce::String PatchlineInfoBadgeComponent::getText() const { return {}; }
