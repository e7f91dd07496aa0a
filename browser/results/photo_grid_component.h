/*
** browser/results/photo_grid_component.h
** The legacy photo grid: the thumbnail grid of a drag list, square
** picture tiles of the files an owner names, in a scrolling viewport.
** Three parties: the controller (the drag list) hears "mouse" (index, 1
** or 0) and "getdrag" (index, object **) and lends its "bgcolor"; the
** owner answers "getnumitems" (a long) and "getitem_source" (index, a
** symbol), and optionally "photomanagecontent" (nonzero: it draws every
** item itself), "paintphoto" (view, index, 0, clip width, clip height:
** called directly, the doubles last) and the pointer reports
** "photomousedown" ... "photomousedrag" (index, qpt *in tile
** coordinates, double *last paint width, qlong *modifiers); the view is
** the patcher view the grid is shown in.
*/
#pragma once

#include "patcherview/overlays/drag_list_components.h"

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PhotoGridContentComponent;

class PhotoGridComponent : public DragListGrid {
public:
    PhotoGridComponent(object *controller, object *owner, object *view);
    ~PhotoGridComponent() override;

    void regenerateContent() override;
    void resized() override;
    juce::Viewport &getViewport() { return viewport_; }
    PhotoGridContentComponent &getContent() { return *content_; }

private:
    object *view_;
    object *controller_;
    object *owner_;
    juce::Viewport viewport_;
    std::unique_ptr<PhotoGridContentComponent> content_;
};

// What fills the drag list's grid slot.
DragListGrid *photo_grid_new(object *draglist, object *owner, object *view);
