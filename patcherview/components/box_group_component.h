/*
** patcherview/components/box_group_component.h
** The outline of a box group in one view: the box-scaling frame around
** the group's boxes, without handles unless the group is selected as a
** whole, drawn in the contrast of the editing background, faded out when
** the view locks. The group's outlines in every view are found through
** `boxgroup_components`, which the group's hook table fills.
*/
#pragma once

#include "patcherview/components/box_scaling_component.h"

#include <cstdint>
#include <vector>

struct t_jboxgroup;

class BoxGroupComponent : public BoxScalingComponent {
public:
    BoxGroupComponent(PatcherComponent *canvas, t_jboxgroup *group, long count, atom *boxes);
    ~BoxGroupComponent() override;

    t_jboxgroup *getGroup() const { return group_; }
    PatcherComponent *getPatcherComponent() const;
    bool isSelected() const { return selected_ != 0; }
    // Selected: handles (unless members are selected one by one) in the
    // layer that hides while dragging; else no handles, in the tools layer.
    void setSelected(bool selected);
    // Fades out over the view's box fade time and leaves its layer.
    void fade();

    using BoxScalingComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void paintOverChildren(juce::Graphics &) override {}

private:
    juce::Component::SafePointer<PatcherComponent> canvas_ref_;
    t_jboxgroup *group_;
    uint8_t selected_ = 0;
};

namespace qor {

/* The group's outlines, one at most per view. */
std::vector<BoxGroupComponent *> boxgroup_components(t_jboxgroup *group);
/* Fills the group hook table: showing, selecting, fading and removing
   outlines. */
void boxgroup_install_hooks();

} // namespace qor
