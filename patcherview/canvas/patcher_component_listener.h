/*
** patcherview/canvas/patcher_component_listener.h
** What the canvas reports, beside editing, to the objects that give
** feedback (assistance, snapping, probes, inlet and outlet highlights):
** every operation does nothing unless a listener wants it. The canvas
** owns its listeners and calls them from the last added to the first.
*/
#pragma once

namespace juce {
class Component;
} // namespace juce

class PatcherComponent;

class PatcherComponentListener {
public:
    virtual void mouseEnterOutletArea(PatcherComponent *) {}
    virtual void mouseExitOutletArea(PatcherComponent *) {}
    virtual void mouseEnterInletArea(PatcherComponent *) {}
    virtual void mouseExitInletArea(PatcherComponent *) {}
    virtual void mouseConnectBegin(PatcherComponent *) {}
    virtual void mouseConnectEnd(PatcherComponent *) {}
    virtual void mouseEnterBox(PatcherComponent *) {}
    virtual void mouseExitBox(PatcherComponent *) {}
    virtual void mouseMoveOverBox(PatcherComponent *) {}
    virtual void mouseDownOverBox(PatcherComponent *) {}
    virtual void mouseDragOnBox(PatcherComponent *) {}
    virtual void mouseUpOverBox(PatcherComponent *) {}
    virtual void mouseEnterLine(PatcherComponent *) {}
    virtual void mouseMoveOverLine(PatcherComponent *) {}
    virtual void mouseDownOverLine(PatcherComponent *) {}
    virtual void mouseUpOverLine(PatcherComponent *) {}
    virtual void mouseExitLine(PatcherComponent *) {}
    virtual void mouseEnterLineLocked(PatcherComponent *) {}
    virtual void mouseExitLineLocked(PatcherComponent *) {}
    // The flag is true for pointer gestures, false for arrow-key moves.
    virtual void moveBoxBegin(PatcherComponent *, bool) {}
    virtual void movedBox(PatcherComponent *) {}
    virtual void moveBoxEnd(PatcherComponent *) {}
    virtual void sizeBoxBegin(PatcherComponent *, bool) {}
    virtual void sizedBox(PatcherComponent *) {}
    virtual void sizeBoxEnd(PatcherComponent *) {}
    // The line component is about to be deleted.
    virtual void freeingLine(PatcherComponent *, juce::Component *) {}
    virtual void sizeOpenRectBegin(PatcherComponent *) {}
    virtual void sizedOpenRect(PatcherComponent *) {}
    virtual void sizeOpenRectEnd(PatcherComponent *) {}
    // The line's component, or null when the line has none here.
    virtual void lineWatchpointGotMessage(PatcherComponent *, juce::Component *) {}
    virtual ~PatcherComponentListener() = default;
};
