/*
** patcherview/components/patchline_component.h
** The component of one patch line in one view. It covers the line's
** bounding box on the canvas; the line object owns geometry, look and
** hit test, so the component asks it for bounds, tells it to paint and
** asks it to hit-test. Around that it keeps the line's editing furniture:
** end handles while selected, the watchpoint or disabled badge, the
** channel-count badge of multichannel lines, the bubble with the last
** message a watchpoint saw, and the dot that shows a message travelling
** along the line while the message debugger stops at it.
*/
#pragma once

#include "patcherview/components/selectable_component.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class PatcherComponent;
class PatchlineHandleComponent;
class PatchlineBadgeComponent;
class PatchlineInfoBadgeComponent;
class PatchlineMessageAnimation;
class WatchpointDisplayComponent;

// Watchpoint flag bits, as the line's "watchpoint_flags" reports them.
enum {
    PATCHLINE_WATCH_MONITOR = 1,
    PATCHLINE_WATCH_BREAK = 2,
    PATCHLINE_WATCH_POST = 4
};

class PatchlineComponent : public SelectableComponent, public juce::ChangeBroadcaster {
public:
    // The named property every line component carries (1).
    static const juce::Identifier PROP_PATCHLINECOMPONENT;

    PatchlineComponent(PatcherComponent *canvas, object *line);
    ~PatchlineComponent() override;

    // ---- what a selectable canvas component answers ----
    object *getObject() override { return line_; }
    // The symbol "patchline".
    symbol *getType() override;
    void selectionStatusChanged(bool selected) override;

    // ---- the component ----
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    bool hitTest(int x, int y) override;
    // The square of side round(zoom x 3.5), at least 1, around (x, y) in
    // this component's coordinates; segment gets the hit segment index.
    bool hitTest(int x, int y, int *segment);
    // r in world pixels; a rectangle holding the whole line hits without
    // asking the line, and leaves segment untouched.
    bool intersects(const juce::Rectangle<int> &r, int *segment);
    void resized() override;
    // The side of the hit square at a zoom factor: round(zoom x 3.5), at
    // least 1.
    static int hitSquareSide(double zoom);

    // ---- following the line ----
    void notify_linechanged();
    void updateBadge();
    void showTemporaryBadge();
    void updateTemporaryBadge(bool force);
    void setMouseIsOver(bool over);
    bool getMouseIsOver() const { return mouse_over_ != 0; }
    void hiliteConnectedInletAndOutlet(bool on);
    void getLongestSegmentCanvasRelative(double &x1, double &y1, double &x2, double &y2);
    void movePatchlineHandleComponentToThisLine(PatchlineHandleComponent *h);
    void watchpointGotMessage();
    void updatePulsation();

    // ---- accessors ----
    object *getPatchline() const { return line_; }
    // The points of the line's "allpoints": its ends and midpoints.
    int getNumPoints() const;
    PatchlineBadgeComponent *getBadge() const { return badge_.get(); }
    PatchlineInfoBadgeComponent *getTemporaryBadge() const { return temp_badge_.get(); }
    WatchpointDisplayComponent *getWatchpointDisplay() const;
    PatchlineMessageAnimation *getMessageAnimation() const { return animation_.get(); }
    // The animation asks for this when its continue run ends.
    void deleteMessageAnimation();
    juce::Array<PatchlineHandleComponent *> &getHandles() { return handles_; }

    // The millisecond clock the animation and bubble read; null restores
    // the system's counter. Shared by every line: tests drive time.
    static void setMillisecondClock(std::function<int64_t()> clock);
    static int64_t now();

private:
    // The "selected" property; absent reads false.
    bool isSelectedHere() const;
    // Every handle but keep (null: all) is deleted.
    void deleteHandles(PatchlineHandleComponent *keep);
    void updateShowingHandles();

    PatcherComponent *canvas_;
    object *line_;
    char mouse_over_ = 0;
    juce::Array<PatchlineHandleComponent *> handles_; // owned
    std::unique_ptr<PatchlineBadgeComponent> badge_;
    std::unique_ptr<PatchlineInfoBadgeComponent> temp_badge_;
    juce::Component::SafePointer<juce::Component> watchpoint_display_;
    std::unique_ptr<PatchlineMessageAnimation> animation_;
};
