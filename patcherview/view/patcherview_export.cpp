/*
** patcherview/view/patcherview_export.cpp
** Exporting a view's canvas: the picture of an area, of some boxes, of the
** selection or of the whole patcher, drawn by the canvas at whole steps of
** 72 dots per inch, and the PNG file that records the resolution. Sizes
** the program could not hold are refused before anything is drawn; the
** file is written whole to a temporary name and renamed over the target,
** so a failed export leaves the old image.
*/
#include "patcherview/view/patcherview_export.h"
#include "patcherview/view/patcherview_image.h"

#include "patcherview/view/patcherview_object.h"
#include "patcher/geometry/patcher_geometry.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/filedialog.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>

namespace {

constexpr qlong kPointsPerInch = 72;

bool has_size(const qrect &r) { return r.width > 0 && r.height > 0; }

qlong resolution_or_preference(qlong dpi) {
    if (dpi >= 1)
        return dpi;
    const qlong preferred = preferences_getlong("export_dpi");
    return preferred >= 1 ? preferred : kPointsPerInch;
}

// The rectangle spanning the boxes asked for, else the selected ones (with
// `selectedonly` kept), else every box of the patcher.
qrect area_of_boxes(patcherview *x, qlong count, atom *boxes, char &selectedonly) {
    qrect area{0, 0, 0, 0};
    object *patcher = x->v_patcher;
    if (count > 0 && boxes) {
        selectedonly = 0;
        jpatcher_boxspan(patcher, &x->v_ob, count, boxes, &area);
        return area;
    }
    long selected = 0;
    atom *chosen = nullptr;
    object_attr_getvalueof(&x->v_ob, gensym("selectedboxes"), &selected, &chosen);
    // Nothing selected is the whole patcher, as a user exporting expects.
    jpatcher_boxspan(patcher, &x->v_ob, selected > 0 ? selected : 0, chosen, &area);
    sysmem_freeptr(chosen);
    return area;
}

// The folder and name the file goes to; false when none is chosen.
bool target_file(object *patcher, const char *filename, int16_t &folder,
                 char (&name)[PATH_FILENAME_MAX]) {
    name[0] = 0;
    if (filename && filename[0]) {
        if (path_frompotentialpathname(filename, &folder, name) == QERR_NONE && name[0])
            return true;
        object_error(patcher, "export image: cannot write to %s", filename);
        return false;
    }
    folder = path_getdefault();
    symbol *file = jpatcher_get_filepath(patcher);
    char ignored[PATH_FILENAME_MAX];
    int16_t own = 0;
    // The dialog opens where the patcher is; an unsaved one's export goes
    // where the last export went.
    if (file && file->name[0] && path_frompathname(file->name, &own, ignored) == QERR_NONE) {
        folder = own;
        saveasdialog_pathset(own, 1);
    }
    symbol *title = jpatcher_get_name(patcher);
    std::snprintf(name, sizeof name, "%s.png", title && title->name[0] ? title->name : "Untitled");
    uint32_t type = FOURCC('P', 'N', 'G', ' ');
    const uint32_t types[1] = {type};
    dialog_setkey(FOURCC('e', 'x', 'p', 'i'));
    return saveasdialog_extended(name, &folder, &type, types, 1) == QERR_NONE && name[0];
}

} // namespace

namespace qor {

double patcherview_export_zoom(qlong dpi) {
    const qlong steps = dpi / kPointsPerInch;
    return steps >= 1 ? double(steps) : 1.0;
}

} // namespace qor

extern "C" {

t_jsurface *patcherview_getexportimagesurface_ex(object *view, qlong dpi, qlong count,
                                                 atom *boxes, char selectedonly, char option2,
                                                 qrect area) {
    auto *x = reinterpret_cast<patcherview *>(view);
    if (!x || !x->v_patcher)
        return nullptr;
    const double zoom = qor::patcherview_export_zoom(resolution_or_preference(dpi));
    if (!has_size(area))
        area = area_of_boxes(x, count, boxes, selectedonly);
    // Refused on the zoomed size before the canvas allocates a picture.
    if (area.width * zoom > qor::kExportImageMaxSide || area.height * zoom > qor::kExportImageMaxSide) {
        object_error(x->v_patcher, "export image: %g by %g pixels is too large", area.width * zoom,
                     area.height * zoom);
        return nullptr;
    }
    return patcherview_dogetimage_ex(view, &area, selectedonly, option2, zoom);
}

qerr patcherview_doexportimage(object *view, const char *filename, qlong dpi,
                               const double *region) {
    auto *x = reinterpret_cast<patcherview *>(view);
    object *patcher = x ? x->v_patcher : nullptr;
    if (!patcher)
        return QERR_GENERIC;
    dpi = resolution_or_preference(dpi);
    if (jpatcher_get_count(patcher) <= 0) {
        object_post(patcher, "export image: nothing to do since patcher is empty");
        return QERR_GENERIC;
    }
    const qrect area = region ? qrect{region[0], region[1], region[2], region[3]} : qrect{0, 0, 0, 0};
    t_jsurface *surface = patcherview_getexportimagesurface_ex(view, dpi, 0, nullptr, 0, 0, area);
    if (!surface)
        return QERR_GENERIC;
    int16_t folder = 0;
    char name[PATH_FILENAME_MAX];
    qerr result = QERR_GENERIC;
    if (target_file(patcher, filename, folder, name)) {
        result = jgraphics_image_surface_writepng(surface, name, folder, dpi);
        if (result != QERR_NONE)
            object_error(patcher, "export image: could not write %s", name);
    }
    jgraphics_surface_destroy(surface);
    return result;
}

} // extern "C"
