/*
** graphics/images/image_read.cpp
** Surfaces read from image files, encoded bytes and base64 text. A file
** the toolkit cannot read goes to the optional outside image reader and
** then to the video module's movie reader.
*/
#include "graphics/images/images.h"
#include "graphics/surface/image_surface.h"
#include "platform/system/juce_text.h"

#include "core/utilities/c_edge.h"
#include "qor/base64.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// Copies the name as the readers take it: at most PATH_CHARS_MAX bytes,
// always terminated.
void copy_name(char *to, const char *from) {
    std::strncpy(to, from, PATH_CHARS_MAX - 1);
    to[PATH_CHARS_MAX - 1] = 0;
}

t_jsurface *holding(juce::Image image) {
    auto *surface = new _jsurface;
    surface->image = std::move(image);
    return surface;
}

// A temporary copy of a file inside a collective, deleted when this goes.
struct TempCopy {
    int16_t path = 0;
    char name[PATH_CHARS_MAX] = {};
    bool made = false;
    ~TempCopy() {
        if (made)
            path_deletefile(name, path);
    }
};

t_jsurface *read_file(const char *given, int16_t path) {
    char name[PATH_CHARS_MAX];
    copy_name(name, given);
    TempCopy temp;
    if (path > 0) {
        if (path_copytotempfile(path, name, &temp.path, temp.name) != QERR_NONE) {
            error("jgraphics_image_surface_create_from_file: unable to write temp file");
            return nullptr;
        }
        temp.made = true;
    }
    const char *read_name = temp.made ? temp.name : name;
    const int16_t read_path = temp.made ? temp.path : path;
    char native[PATH_CHARS_MAX] = {};
    juce::Image image = qor::image_file_read(read_name, read_path, native);
    if (!native[0])
        return nullptr;
    if (image.isValid()) {
        // Drawing code expects the alpha channel of a file's picture.
        if (image.getFormat() != juce::Image::ARGB)
            image = image.convertedToFormat(juce::Image::ARGB);
        return holding(std::move(image));
    }
    if (t_jsurface *s = jgraphics_image_surface_create_from_qtfile(read_name, read_path))
        return s;
    return jgraphics_image_surface_create_from_wug_movie(native);
}

uint32_t be16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const uint8_t *p) { return be16(p) << 16 | be16(p + 2); }

uint32_t le16(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// A GIF's picture is made at its first image descriptor's size, not the
// screen size its header declares. The blocks are walked as the toolkit's
// reader walks them (stray bytes skipped, extensions as chains of
// sub-blocks, ';' ending the file) so that this check sees the frame the
// toolkit will make; a frame with a side of 0 is refused too, since the
// toolkit would make an empty picture of it.
bool gif_frame_fits(const uint8_t *b, size_t size, uint32_t most) {
    size_t at = 13;
    if (size > 10 && (b[10] & 0x80))
        at += 3u << ((b[10] & 7) + 1);
    while (at < size && b[at] != ';') {
        if (b[at] == ',') {
            if (at + 10 > size)
                return true;
            const uint32_t w = le16(b + at + 5), h = le16(b + at + 7);
            return w > 0 && h > 0 && w <= most && h <= most;
        }
        if (b[at] != '!') {
            ++at;
            continue;
        }
        at += 2; // introducer and label, then sub-blocks up to an empty one
        while (at < size && b[at] != 0)
            at += 1u + b[at];
        ++at;
    }
    return true;
}

// The size a PNG, GIF or JPEG header declares, read before the toolkit
// decodes it: a few bytes may claim a picture of billions of pixels,
// which no surface could hold anyway. False when the header claims a
// side above the surface limit; true when it is smaller or not found.
bool declared_size_fits(const uint8_t *b, size_t size) {
    const uint32_t most = JGRAPHICS_SURFACE_SIDE_MAX;
    if (size >= 24 && std::memcmp(b, "\x89PNG", 4) == 0)
        return be32(b + 16) <= most && be32(b + 20) <= most;
    if (size >= 10 && std::memcmp(b, "GIF", 3) == 0)
        return uint32_t(b[6] | b[7] << 8) <= most && uint32_t(b[8] | b[9] << 8) <= most &&
               gif_frame_fits(b, size, most);
    if (size >= 4 && b[0] == 0xff && b[1] == 0xd8) {
        // Segments up to the first frame header, whose height and width
        // follow its length and precision.
        for (size_t at = 2; at + 9 <= size && b[at] == 0xff;) {
            const uint8_t marker = b[at + 1];
            if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
                marker != 0xcc)
                return be16(b + at + 5) <= most && be16(b + at + 7) <= most;
            at += 2 + be16(b + at + 2);
        }
    }
    return true;
}

} // namespace

namespace qor {

juce::Image image_file_read(const char *name, int16_t path, char *native) {
    char full[PATH_CHARS_MAX], conformed[PATH_CHARS_MAX];
    if (native)
        native[0] = 0;
    if (path_topathname(path, name, full) != QERR_NONE ||
        path_nameconform(full, conformed, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return {};
    if (native)
        std::memcpy(native, conformed, PATH_CHARS_MAX);
    const juce::File file(qor::juce_text(conformed));
    juce::MemoryBlock bytes;
    if (!file.existsAsFile() || !file.loadFileAsData(bytes) ||
        !declared_size_fits(static_cast<const uint8_t *>(bytes.getData()), bytes.getSize()))
        return {};
    return juce::ImageFileFormat::loadFrom(bytes.getData(), bytes.getSize());
}

t_jsurface *image_surface_from_encoded(const uint8_t *bytes, size_t size) {
    return jgraphics_image_surface_create_from_filedata(bytes, size);
}

} // namespace qor

extern "C" {

t_jsurface *jgraphics_image_surface_create_from_file(const char *name, int16_t path) {
    if (!name || path == 0)
        return nullptr;
    return qor::edge(nullptr, [&] { return read_file(name, path); });
}

t_jsurface *jgraphics_image_surface_create_from_filedata(const void *data, unsigned long size) {
    if (!data || !size)
        return nullptr;
    if (!declared_size_fits(static_cast<const uint8_t *>(data), size_t(size)))
        return nullptr;
    return qor::edge(nullptr, [&]() -> t_jsurface * {
        juce::Image image = juce::ImageFileFormat::loadFrom(data, size_t(size));
        return image.isValid() ? holding(std::move(image)) : nullptr;
    });
}

t_jsurface *jgraphics_image_surface_create_from_base64(const char *text, unsigned long length) {
    if (!text || !length)
        return nullptr;
    char *bytes = nullptr;
    qlong count = 0;
    if (b64_unencode_nonl(text, qlong(length), &bytes, &count) != QERR_NONE) {
        sysmem_freeptr(bytes);
        return nullptr;
    }
    t_jsurface *surface = jgraphics_image_surface_create_from_filedata(bytes, (unsigned long)count);
    sysmem_freeptr(bytes);
    if (surface)
        return surface;
    return qor::edge(nullptr, [] { return holding(qor::missing_image()); });
}

qlong jgraphics_image_file_supported(const char *name) {
    if (!name)
        return 0;
    if (gensym("qtimage_image_surface_create_from_qtfile")->thing)
        return 1;
    return (fileformat_getflags(name) & 2) != 0;
}

} // extern "C"
