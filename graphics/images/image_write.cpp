/*
** graphics/images/image_write.cpp
** Surfaces written as PNG (with a resolution when asked) or JPEG: to a
** file, which is replaced only once the new one is whole, to memory and
** to base64 text.
*/
#include "graphics/images/images.h"
#include "graphics/images/png_resolution.h"

#include "core/utilities/c_edge.h"
#include "files/handles/sysfile_atomic.h"
#include "qor/base64.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes go to the file in pieces of this size, as a buffered stream would.
constexpr size_t kWritePiece = 32 * 1024;

// A null surface becomes a null image, which the encoders refuse through isValid. Otherwise the
// copy shares the surface's pixels and duplicates none.
juce::Image image_of(const t_jsurface *surface) { return surface ? surface->image : juce::Image(); }

bool write_file(const juce::MemoryBlock &bytes, const char *name, int16_t path) {
    // The target must be a name the folder can hold, as it would be to open it.
    char full[PATH_CHARS_MAX], native[PATH_CHARS_MAX];
    // Both paths are thrown away; the calls serve only as a test that the name can become a native
    // path. The write below takes the original name and folder.
    if (path_topotentialname(path, name, full, 0) != QERR_NONE ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != QERR_NONE)
        return false;
    return qor::sysfile_writebytes_atomic(name, path, 0, bytes.getData(), bytes.getSize(),
                                          kWritePiece) == QERR_NONE;
}

// The in-memory encoder behind the filedata and base64 functions. PNG gets dpi 0, so no resolution
// chunk, and JPEG gets the toolkit's default quality, unlike the file writer's 1.0.
bool encode(const juce::Image &image, qlong format, juce::MemoryBlock &out) {
    if (format == JGRAPHICS_FILEFORMAT_PNG)
        return qor::image_encode_png(image, 0, out);
    if (format == JGRAPHICS_FILEFORMAT_JPEG)
        return qor::image_encode_jpeg(image, -1, out);
    // An unknown format succeeds with no bytes. The filedata function then hands out a block with
    // size 0, and the base64 one leaves its text null.
    out.reset();
    return true;
}

const uint32_t kFileTypes[] = {
    FOURCC('M', 'o', 'o', 'V'), FOURCC('s', 'o', 'o', 'V'), FOURCC('T', 'V', 'e', 'x'),
    FOURCC('M', 'P', 'G', ' '), FOURCC('M', 'P', 'E', 'G'), FOURCC('V', 'f', 'W', ' '),
    FOURCC('d', 'v', 'c', '!'), FOURCC('F', 'L', 'I', ' '), FOURCC('G', 'I', 'F', 'f'),
    FOURCC('B', 'I', 'N', 'A'), FOURCC('q', 'm', 'e', 'd'), FOURCC('C', 'a', 'c', 'h'),
    FOURCC('S', 'W', 'F', 'L'), FOURCC('R', 'T', 'S', 'P'), FOURCC('S', 'D', 'P', ' '),
    FOURCC('S', 'w', 'a', 'T'), FOURCC('.', 'S', 'M', 'I'), FOURCC('J', 'P', 'E', 'G'),
    FOURCC('3', 'D', 'M', 'F'), FOURCC('M', 'P', 'G', 'v'), FOURCC('M', 'P', 'G', 'x'),
    FOURCC('B', 'M', 'P', ' '), FOURCC('8', 'B', 'P', 'S'), FOURCC('P', 'N', 'G', 'f'),
    FOURCC('P', 'N', 'G', ' '), FOURCC('q', 'd', 'g', 'x'), FOURCC('q', 't', 'i', 'f'),
    FOURCC('S', 'G', 'I', ' '), FOURCC('T', 'P', 'I', 'C'), FOURCC('T', 'I', 'F', 'F'),
    FOURCC('F', 'L', 'I', ' '), FOURCC('P', 'I', 'C', 'S'), FOURCC('P', 'I', 'C', 'T'),
    FOURCC('s', 'v', 'g', ' ')};

} // namespace

namespace qor {

bool image_encode_png(const juce::Image &image, double dpi, juce::MemoryBlock &out) {
    // This test comes before the reset, so an invalid image leaves out as it was.
    if (!image.isValid())
        return false;
    out.reset();
    // The stream may grow the block past what was written and trims it when destroyed, so the size
    // of out is right only once this function has returned.
    juce::MemoryOutputStream stream(out, false);
    // The encoder writes through this stream, which passes the first 33 bytes (signature and IHDR)
    // and then, for a dpi above 0, slips in a 21-byte pHYs chunk. At 72 dpi it stores 72 *
    // 39.3700787, rounded to 2835 pixels per metre. It refers to the stream above, so it must be
    // declared after it.
    PngResolutionStream resolution(stream, dpi);
    return juce::PNGImageFormat().writeImageToStream(image, resolution);
}

bool image_encode_jpeg(const juce::Image &image, float quality, juce::MemoryBlock &out) {
    if (!image.isValid())
        return false;
    // JPEG has no alpha: the colour bytes go as they are.
    const juce::Image rgb =
        image.getFormat() == juce::Image::RGB ? image : image.convertedToFormat(juce::Image::RGB);
    juce::JPEGImageFormat jpeg;
    // A negative quality selects the toolkit's default; 1.0 is the highest.
    jpeg.setQuality(quality);
    out.reset();
    juce::MemoryOutputStream stream(out, false);
    return jpeg.writeImageToStream(rgb, stream);
}

} // namespace qor

extern "C" {

// Answers 0 once the file is written and -1 otherwise. A dpi of 0 or below writes the PNG without
// a resolution.
qerr jgraphics_image_surface_writepng(t_jsurface *surface, const char *name, int16_t path,
                                      qlong dpi) {
    if (!surface || !surface->image.isValid() || !name || !name[0])
        return -1;
    return qor::edge(qerr(-1), [&]() -> qerr {
        juce::MemoryBlock png;
        // The picture is encoded whole in memory first, so a failed encoding never reaches the
        // target file.
        if (!qor::image_encode_png(surface->image, double(dpi), png))
            return -1;
        return write_file(png, name, path) ? 0 : -1;
    });
}

qerr jgraphics_image_surface_writejpeg(t_jsurface *surface, const char *name, int16_t path) {
    if (!surface || !surface->image.isValid() || !name || !name[0])
        return -1;
    return qor::edge(qerr(-1), [&]() -> qerr {
        juce::MemoryBlock jpeg;
        // Files get the highest quality, where encode leaves the choice to the toolkit.
        if (!qor::image_encode_jpeg(surface->image, 1.0f, jpeg))
            return -1;
        return write_file(jpeg, name, path) ? 0 : -1;
    });
}

// Null arguments leave the outputs alone; otherwise both are set. A failed encoding gives a
// one-byte block with size 0, so the caller must judge by the size, and still owns the block.
void jgraphics_write_image_surface_to_filedata(t_jsurface *surface, qlong format, void **data,
                                               unsigned long *size) {
    if (!surface || !data || !size)
        return;
    juce::MemoryBlock bytes;
    // A failure partway may leave some bytes behind; they are dropped so that half a picture is
    // not handed out.
    if (!qor::edge(false, [&] { return encode(image_of(surface), format, bytes); }))
        bytes.reset();
    // At least one byte, so that an empty encoding is still a block.
    void *block = sysmem_newptr(qlong(std::max<size_t>(1, bytes.getSize())));
    if (block && bytes.getSize())
        std::memcpy(block, bytes.getData(), bytes.getSize());
    *data = block;
    *size = block ? (unsigned long)bytes.getSize() : 0;
}

// Unlike the filedata function, failure here shows as null text with length 0, because both are
// cleared before encoding starts.
void jgraphics_write_image_surface_to_base64(t_jsurface *surface, qlong format, char **text,
                                             unsigned long *length) {
    if (!surface || !text || !length)
        return;
    *text = nullptr;
    *length = 0;
    juce::MemoryBlock bytes;
    if (!qor::edge(false, [&] { return encode(image_of(surface), format, bytes); }) ||
        bytes.isEmpty())
        return;
    char *encoded = nullptr;
    // Needed only for the call: the length handed out is measured with strlen, so it leaves out
    // the terminator.
    qlong count = 0;
    if (b64_encode_nonl(static_cast<const char *>(bytes.getData()), qlong(bytes.getSize()),
                        &encoded, &count) != QERR_NONE) {
        // The text is released on this path because the caller never sees it.
        sysmem_freeptr(encoded);
        return;
    }
    *text = encoded;
    *length = (unsigned long)std::strlen(encoded);
}

// Each output is optional. The caller gets the static table itself and not a copy, so must_free is
// 0 and the entries must not be written to, although the cast removes const. The count follows the
// table's size, 34 now, so a new code needs no change here.
void jgraphics_getfiletypes(void *, short *count, uint32_t **types, char *must_free) {
    if (count)
        *count = short(sizeof kFileTypes / sizeof kFileTypes[0]);
    if (types)
        *types = const_cast<uint32_t *>(kFileTypes);
    if (must_free)
        *must_free = 0;
}

} // extern "C"
