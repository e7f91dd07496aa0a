/*
** patcherview/canvas/sizing_patcher_component_listener.h
** Snapping moved and sized boxes to other boxes, to connected inlets and
** outlets and to the grid, with alignment guides for what they snapped
** to, and the position and size read-outs in a bubble beside the boxes
** or in the clue window.
*/
#pragma once

#include "patcherview/canvas/patcher_component_listener.h"

#include "qor/geometry.h"
#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AlignmentGuideComponent;
class MyBubbleMessageComponent;

class SizingPatcherComponentListener : public PatcherComponentListener, public juce::Timer {
public:
    // Edges a snap may change; a move keeps the size.
    enum Edges { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8, EdgeMove = 16 };

    // guideDelay: how long (ms) guides stay after an arrow-key move.
    SizingPatcherComponentListener(PatcherComponent *canvas, int guideDelay);
    ~SizingPatcherComponentListener() override;

    void moveBoxBegin(PatcherComponent *pc, bool flag) override;
    void movedBox(PatcherComponent *pc) override;
    void moveBoxEnd(PatcherComponent *pc) override;
    void sizeBoxBegin(PatcherComponent *pc, bool flag) override;
    void sizedBox(PatcherComponent *pc) override;
    void sizeBoxEnd(PatcherComponent *pc) override;
    void sizeOpenRectBegin(PatcherComponent *pc) override;
    void sizedOpenRect(PatcherComponent *pc) override;
    void sizeOpenRectEnd(PatcherComponent *pc) override;
    // The guides' delay after an arrow-key move has passed.
    void timerCallback() override;

    void snapBoxes(PatcherComponent *pc, long count, atom *boxes, object *reference, int edges);
    // The boxes whose rectangles meet the box's grown by 10 units; the
    // caller frees the array.
    static void getNearBoxes(object *patcher, bool presentation, object *box, long *count,
                             atom **boxes);
    void showAt(PatcherComponent *pc, const qrect *area, const char *text);
    void makeAssistanceComponent();
    void freeAssistanceComponent();
    void freeAlignmentGuides(bool fade);

    // The edge set of a sizing mode.
    static int edgesForSizingMode(int mode);

    AlignmentGuideComponent *getVerticalGuide() const { return vertical_.get(); }
    AlignmentGuideComponent *getHorizontalGuide() const { return horizontal_.get(); }
    MyBubbleMessageComponent *getBubble() const;

private:
    void endGesture();
    void showReadout(PatcherComponent *pc, const qrect &span, const char *text,
                     const char *title);

    juce::Component::SafePointer<juce::Component> bubble_;
    PatcherComponent *canvas_;
    bool moving_ = false, sizing_ = false, gesture_ = false;
    std::unique_ptr<AlignmentGuideComponent> vertical_, horizontal_;
    int guide_delay_;
};
