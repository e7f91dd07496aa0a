/*
** graphics/images/png_resolution.cpp
** The physical-pixel-dimensions chunk of a PNG file. A chunk is its length
** (4 bytes, big-endian), its type (4), its data and a CRC-32 over type and
** data; IHDR comes first, right after the 8-byte signature, and pHYs must
** precede the image data, so it goes right after IHDR.
*/
#include "graphics/images/png_resolution.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor {
namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t kIhdrEnd = 8 + 4 + 4 + 13 + 4;
constexpr size_t kPhysSize = 4 + 4 + 9 + 4;

void put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t get32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pHYs chunk right after IHDR when there is one already: its bytes.
size_t existing_phys(const uint8_t *b, size_t size) {
    if (size < kIhdrEnd + 8 || std::memcmp(b + kIhdrEnd + 4, "pHYs", 4) != 0 ||
        get32(b + kIhdrEnd) != 9 || size < kIhdrEnd + kPhysSize)
        return 0;
    return kPhysSize;
}

bool png_starts_well(const uint8_t *b, size_t size) {
    return size >= kIhdrEnd && std::memcmp(b, kSignature, 8) == 0 && get32(b + 8) == 13 &&
           std::memcmp(b + 12, "IHDR", 4) == 0;
}

void phys_chunk(double dpi, uint8_t chunk[kPhysSize]) {
    put32(chunk, 9);
    std::memcpy(chunk + 4, "pHYs", 4);
    const uint32_t ppm = png_pixels_per_metre(dpi);
    put32(chunk + 8, ppm);
    put32(chunk + 12, ppm);
    chunk[16] = 1; // the unit is the metre
    put32(chunk + 17, uint32_t(crc32(0L, chunk + 4, 4 + 9)));
}

} // namespace

uint32_t png_pixels_per_metre(double dpi) { return uint32_t(std::lround(dpi * 39.3700787)); }

bool png_set_resolution(juce::MemoryBlock &png, double dpi) {
    const auto *b = static_cast<const uint8_t *>(png.getData());
    const size_t size = png.getSize();
    if (!png_starts_well(b, size))
        return false;
    if (!(dpi > 0))
        return true;
    uint8_t chunk[kPhysSize];
    phys_chunk(dpi, chunk);
    png.removeSection(kIhdrEnd, existing_phys(b, size));
    png.insert(chunk, kPhysSize, kIhdrEnd);
    return true;
}

PngResolutionStream::PngResolutionStream(juce::OutputStream &out, double dpi)
    : out_(out), dpi_(dpi) {}

bool PngResolutionStream::write(const void *data, size_t count) {
    const auto *p = static_cast<const uint8_t *>(data);
    if (position_ < juce::int64(kIhdrEnd)) {
        // The signature and IHDR pass through whole before the chunk.
        const size_t head = std::min(count, kIhdrEnd - size_t(position_));
        std::memcpy(header_ + position_, p, head);
        if (!out_.write(p, head))
            return false;
        position_ += juce::int64(head);
        p += head;
        count -= head;
        if (position_ == juce::int64(kIhdrEnd) && dpi_ > 0 && png_starts_well(header_, kIhdrEnd)) {
            uint8_t chunk[kPhysSize];
            phys_chunk(dpi_, chunk);
            if (!out_.write(chunk, kPhysSize))
                return false;
        }
    }
    position_ += juce::int64(count);
    return count == 0 || out_.write(p, count);
}

} // namespace qor
