/*
** patcherview/view/patcherview_image.cpp
** Images of a view's canvas: a rectangle at a zoom factor ("getimage",
** "getzoomedimage") and one box at four times its size ("getboximage").
** The canvas draws at the zoom asked for while the picture is taken; the
** user's zoom, scroll position and selection are put back whatever the
** capture does.
*/
#include "patcherview/view/patcherview_image.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "graphics/surface/image_surface.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>

namespace {

// The zoom the user chose and where the viewport stood, put back when the
// picture has been taken.
class ZoomHold {
public:
    explicit ZoomHold(patcherview *x)
        : view_(&x->v_ob), viewport_(x->v_component->getViewport()),
          zoom_(patcherview_get_zoomfactor(view_)) {
        if (viewport_)
            left_ = viewport_->getViewPositionX(), top_ = viewport_->getViewPositionY();
    }
    ~ZoomHold() {
        if (patcherview_get_zoomfactor(view_) != zoom_)
            patcherview_set_zoomfactor(view_, zoom_);
        if (viewport_)
            viewport_->setViewPosition(left_, top_);
    }
    ZoomHold(const ZoomHold &) = delete;
    ZoomHold &operator=(const ZoomHold &) = delete;

private:
    object *view_;
    PatcherViewport *viewport_;
    double zoom_;
    int left_ = 0, top_ = 0;
};

// The boxes selected in the canvas, deselected while a box is drawn (a
// selected box draws its highlight) and selected again afterwards.
class SelectionHold {
public:
    explicit SelectionHold(PatcherComponent &canvas) : canvas_(canvas) {
        canvas_.getSelectedBoxes(&count_, &boxes_, 0, 0);
        canvas_.setSelectedBoxes(0, nullptr);
    }
    ~SelectionHold() {
        canvas_.setSelectedBoxes(count_, boxes_);
        sysmem_freeptr(boxes_);
    }
    SelectionHold(const SelectionHold &) = delete;
    SelectionHold &operator=(const SelectionHold &) = delete;

private:
    PatcherComponent &canvas_;
    long count_ = 0;
    atom *boxes_ = nullptr;
};

patcherview *view_record(object *view) { return reinterpret_cast<patcherview *>(view); }

t_jsurface *surface_of(const juce::Image &image) {
    return image.isValid() ? jgraphics_image_surface_create_from_juce_image(image) : nullptr;
}

// A canvas length at four times its size, in whole pixels.
int times_four(double length) { return int(std::lround(length * 4 + 1.5e-8)); }

void *getimage(patcherview *x, qrect *rect) {
    return patcherview_dogetimage_ex(&x->v_ob, rect, 0, 0, 1.0);
}

void *getzoomedimage(patcherview *x, qrect *rect, double zoom) {
    return patcherview_dogetimage_ex(&x->v_ob, rect, 0, 0, zoom);
}

void *getboximage(patcherview *x, object *box, qrect *rect) {
    PatcherComponent *canvas = x->v_component;
    if (!canvas || !rect)
        return nullptr;
    return qor::edge(static_cast<t_jsurface *>(nullptr), [&]() -> t_jsurface * {
        juce::Image image;
        {
            ZoomHold zoom(x);
            patcherview_set_zoomfactor(&x->v_ob, 4.0);
            BoxComponent *component = canvas->boxComponentFromBox(box);
            if (!component)
                return nullptr;
            SelectionHold selection(*canvas);
            const int margin = times_four(BoxComponent::getMargin());
            const juce::Rectangle<int> area(margin, margin, times_four(rect->width),
                                            times_four(rect->height));
            if (!area.isEmpty())
                image = component->createComponentSnapshot(area, false, 1.0f);
        }
        return surface_of(image);
    });
}

} // namespace

extern "C" {

t_jsurface *patcherview_dogetimage_ex(object *view, const qrect *rect, char selectedonly,
                                      char option2, double zoom) {
    patcherview *x = view_record(view);
    if (!x || !x->v_component || !(zoom > 0) || !std::isfinite(zoom))
        return nullptr;
    qrect area = rect ? *rect : qrect{0, 0, 0, 0};
    if (area.width * zoom > qor::kExportImageMaxSide || area.height * zoom > qor::kExportImageMaxSide)
        return nullptr;
    return qor::edge(static_cast<t_jsurface *>(nullptr), [&]() -> t_jsurface * {
        juce::Image image;
        {
            ZoomHold hold(x);
            patcherview_set_zoomfactor(view, zoom);
            image = x->v_component->createPatcherSnapshot(&area, selectedonly != 0, option2 != 0);
        }
        return surface_of(image);
    });
}

} // extern "C"

namespace qor {

void patcherview_image_initclass(qorclass *c) {
    class_addmethod(c, as_method(getimage), "getimage", ATOM_CANT, 0);
    class_addmethod(c, as_method(getzoomedimage), "getzoomedimage", ATOM_CANT, 0);
    class_addmethod(c, as_method(getboximage), "getboximage", ATOM_CANT, 0);
}

} // namespace qor
