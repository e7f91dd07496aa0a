/*
** patcherview/view/patcherview_export.cpp
** Exporting a view's canvas as a PNG image. The picture is drawn at the
** resolution asked for (72 dots per inch is one pixel a canvas unit), is
** encoded in memory, and replaces the file in one step, so a failed write
** leaves the old image.
*/
#include "patcherview/view/patcherview_export.h"
#include "platform/juce_text.h"

#include "graphics/color/color_convert.h"
#include "patcherview/view/patcherview_object.h"
#include "qor/filedialog.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Larger images are refused rather than allocated: 16384 pixels a side.
constexpr double kMaxSide = 16384;

struct BoxPicture {
    qrect rect;
    jrgba fill;
    jrgba frame;
};

juce::Colour colour_of(const jrgba &c) { return juce_color_from_jrgba(&c); }

std::vector<BoxPicture> shown_boxes(object *view, object *patcher) {
    std::vector<BoxPicture> boxes;
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        BoxPicture b{};
        if (jbox_get_hidden(box) || jbox_get_rect_for_view(box, view, &b.rect) != QERR_NONE)
            continue;
        b.fill = {1, 1, 1, 1};
        b.frame = {0, 0, 0, 1};
        object_attr_getcolor(box, gensym("bgcolor"), &b.fill);
        jbox_get_color(box, &b.frame);
        boxes.push_back(b);
    }
    return boxes;
}

qrect bounds_of(const std::vector<BoxPicture> &boxes) {
    double left = boxes.front().rect.x, top = boxes.front().rect.y;
    double right = left + boxes.front().rect.width, bottom = top + boxes.front().rect.height;
    for (const BoxPicture &b : boxes) {
        left = std::min(left, b.rect.x);
        top = std::min(top, b.rect.y);
        right = std::max(right, b.rect.x + b.rect.width);
        bottom = std::max(bottom, b.rect.y + b.rect.height);
    }
    return {left, top, right - left, bottom - top};
}

// Pixels are set one by one rather than through a drawing context, which
// would bring up the font machinery for a picture that holds no text.
void paint_rect(juce::Image::BitmapData &pixels, int left, int top, int right, int bottom,
                juce::Colour colour) {
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, pixels.width), bottom = std::min(bottom, pixels.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            pixels.setPixelColour(x, y, pixels.getPixelColour(x, y).overlaidWith(colour));
}

juce::Image draw(object *patcher, const std::vector<BoxPicture> &boxes, const qrect &area,
                 double scale) {
    const int width = std::max(1, int(area.width * scale + 0.5));
    const int height = std::max(1, int(area.height * scale + 0.5));
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    jrgba background = {1, 1, 1, 1};
    jpatcher_get_bgcolor(patcher, &background);
    paint_rect(pixels, 0, 0, width, height, colour_of(background));
    const int line = std::max(1, int(scale + 0.5));
    for (const BoxPicture &b : boxes) {
        const int left = int((b.rect.x - area.x) * scale + 0.5);
        const int top = int((b.rect.y - area.y) * scale + 0.5);
        const int right = int((b.rect.x + b.rect.width - area.x) * scale + 0.5);
        const int bottom = int((b.rect.y + b.rect.height - area.y) * scale + 0.5);
        if (right <= 0 || bottom <= 0 || left >= width || top >= height)
            continue;
        paint_rect(pixels, left, top, right, bottom, colour_of(b.fill));
        const juce::Colour frame = colour_of(b.frame);
        paint_rect(pixels, left, top, right, top + line, frame);
        paint_rect(pixels, left, bottom - line, right, bottom, frame);
        paint_rect(pixels, left, top + line, left + line, bottom - line, frame);
        paint_rect(pixels, right - line, top + line, right, bottom - line, frame);
    }
    return image;
}

// The native name of the file to write; "" when none is chosen.
std::string target_file(object *patcher, const char *filename) {
    char name[PATH_FILENAME_MAX] = "";
    int16_t folder = path_getdefault();
    if (!filename) {
        symbol *title = jpatcher_get_name(patcher);
        std::snprintf(name, sizeof name, "%s.png", title && title->name[0] ? title->name : "Untitled");
        uint32_t type = FOURCC('P', 'N', 'G', ' ');
        const uint32_t types[1] = {type};
        if (saveasdialog_extended(name, &folder, &type, types, 1) != QERR_NONE)
            return "";
        filename = name;
    } else if (filename[0] == '/') {
        return filename;
    }
    char program[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    if (path_topathname(folder, "", program) != QERR_NONE ||
        path_nameconform(program, native, PATH_STYLE_NATIVE, PATH_TYPE_ABSOLUTE) != QERR_NONE)
        return "";
    return juce::File(qor::juce_text(native)).getChildFile(qor::juce_text(filename))
        .getFullPathName()
        .toStdString();
}

bool write_png(const juce::Image &image, const std::string &native) {
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, bytes))
        return false;
    const juce::File file(qor::juce_text(native.c_str()));
    juce::TemporaryFile temporary(file);
    if (!temporary.getFile().replaceWithData(bytes.getData(), bytes.getDataSize()))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace

extern "C" {

qerr patcherview_doexportimage(object *view, const char *filename, qlong dpi,
                               const double *region) {
    auto *v = reinterpret_cast<patcherview *>(view);
    object *patcher = v ? v->v_patcher : nullptr;
    if (!patcher)
        return QERR_GENERIC;
    const std::vector<BoxPicture> boxes = shown_boxes(view, patcher);
    if (boxes.empty()) {
        object_post(patcher, "export image: nothing to do since patcher is empty");
        return QERR_GENERIC;
    }
    if (dpi <= 0)
        dpi = preferences_getlong("export_dpi");
    const double scale = (dpi > 0 ? double(dpi) : 72.0) / 72.0;
    qrect area = region && region[2] > 0 && region[3] > 0
                     ? qrect{region[0], region[1], region[2], region[3]}
                     : bounds_of(boxes);
    if (area.width * scale > kMaxSide || area.height * scale > kMaxSide) {
        object_error(patcher, "export image: %g by %g pixels is too large", area.width * scale,
                     area.height * scale);
        return QERR_GENERIC;
    }
    const std::string native = target_file(patcher, filename);
    if (native.empty())
        return QERR_GENERIC;
    if (!write_png(draw(patcher, boxes, area, scale), native)) {
        object_error(patcher, "export image: could not write %s", native.c_str());
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

} // extern "C"
