/*
** files/formats/fileformat_sniffers.cpp
** The content sniffers: one per type, kept in installation order, each
** judging a file by its leading bytes. The built-in ones test for text,
** binary message buffers and the fixed signatures of collectives, sound,
** MIDI, image and movie files; "definesniffer" adds signatures at run time.
** A file shorter than a sniffer's length is judged by the bytes it has.
*/
#include "files/formats/fileformat_internal.h"

#include <cassert>
#include <iterator>

namespace qor {
namespace {

constexpr uint16_t kAny = 0xFFFF;

constexpr uint16_t kCollective[] = {'w', 'q', '@', 'c'};
constexpr uint16_t kAiff[] = {'F', 'O', 'R', 'M', kAny, kAny, kAny, kAny, 'A', 'I', 'F'};
constexpr uint16_t kNext[] = {'.', 's', 'n', 'd'};
constexpr uint16_t kWave[] = {'R', 'I', 'F', 'F', kAny, kAny, kAny, kAny, 'W', 'A', 'V', 'E'};
constexpr uint16_t kMidi[] = {'M', 'T', 'h', 'd'};
constexpr uint16_t kGif[] = {'G', 'I', 'F'};
// Every JPEG stream opens with a start-of-image marker and a second
// marker; what follows depends on the flavour (JFIF, Exif, raw).
constexpr uint16_t kJpeg[] = {0xFF, 0xD8, 0xFF, kAny, kAny, kAny, kAny, kAny, kAny, kAny};
constexpr uint16_t kMovie[] = {kAny, kAny, kAny, kAny, 'm', 'o', 'o', 'v'};

// An ASCII byte the "en_US.UTF-8" classes call printable or white space.
bool ascii_text(unsigned char c) { return (c >= 0x20 && c < 0x7f) || (c >= '\t' && c <= '\r'); }

// Above ASCII, a character is text unless it is a C1 control; that holds
// for a character decoded from UTF-8 and for a lone byte taken as its own
// code (Latin-1), as the locale's classes judge them.
bool wide_text(uint32_t code) { return code >= 0xa0; }

// The length of the valid UTF-8 sequence at bytes (1 to 4) and its code;
// 0 when there is none. When the bytes stop inside a sequence that could
// still be valid, `cut` says so.
int utf8_sequence(const unsigned char *bytes, qlong count, uint32_t *code, bool *cut) {
    const unsigned char lead = bytes[0];
    int length = 0;
    uint32_t value = 0, least = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, value = lead & 0x1f, least = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, value = lead & 0x0f, least = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, value = lead & 0x07, least = 0x10000;
    else
        return 0;
    *cut = false;
    for (int i = 1; i < length; ++i) {
        if (i >= count) {
            *cut = true;
            return 0;
        }
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;
        value = value << 6 | (bytes[i] & 0x3f);
        // Reject overlong forms, surrogates and values past U+10FFFF as
        // soon as the second byte shows them.
        if (i == 1 && ((length == 3 && lead == 0xe0 && bytes[1] < 0xa0) ||
                       (length == 3 && lead == 0xed && bytes[1] >= 0xa0) ||
                       (length == 4 && lead == 0xf0 && bytes[1] < 0x90) ||
                       (length == 4 && lead == 0xf4 && bytes[1] >= 0x90)))
            return 0;
    }
    assert(value >= least && value <= 0x10ffff);
    (void)least;
    *code = value;
    return length;
}

qlong text_sniff(filehandle, const unsigned char *bytes, qlong start, qlong count,
                 qlong filelength, void *) {
    return fileformat_istext(bytes, count, filelength > start + count) ? 1 : 0;
}

qlong binbuf_sniff(filehandle, const unsigned char *bytes, qlong, qlong count, qlong, void *) {
    return count >= 1 && (bytes[0] == 2 || bytes[0] == 3) && (count < 2 || bytes[1] == 0);
}

qlong pattern_sniff(filehandle, const unsigned char *bytes, qlong, qlong count, qlong,
                    void *data) {
    const auto *pattern = static_cast<const uint16_t *>(data);
    if (count < 1 || !pattern)
        return 0;
    for (qlong i = 0; i < count; ++i)
        if (pattern[i] != kAny && pattern[i] != bytes[i])
            return 0;
    return 1;
}

template <size_t N> void install_pattern(const char (&type)[5], const uint16_t (&pattern)[N]) {
    fileformat_installsniffer(FOURCC(type[0], type[1], type[2], type[3]), pattern_sniff, N,
                              const_cast<uint16_t *>(pattern));
}

} // namespace

bool fileformat_istext(const unsigned char *bytes, qlong count, bool more_follow) {
    for (qlong i = 0; i < count;) {
        if (bytes[i] < 0x80) {
            if (!ascii_text(bytes[i]))
                return false;
            ++i;
            continue;
        }
        uint32_t code = 0;
        bool cut = false;
        const int length = utf8_sequence(bytes + i, count - i, &code, &cut);
        // A sequence the window cuts short is text when the file goes on.
        if (cut && more_follow)
            return true;
        if (length == 0) {
            code = bytes[i];
            i += 1;
        } else {
            i += length;
        }
        if (!wide_text(code))
            return false;
    }
    return true;
}

void fileformat_installbuiltins() {
    fileformat_installsniffer(FOURCC('T', 'E', 'X', 'T'), text_sniff, 16, nullptr);
    fileformat_installsniffer(FOURCC('q', 'o', 'r', 'b'), binbuf_sniff, 16, nullptr);
    install_pattern("wq@c", kCollective);
    install_pattern("AIFF", kAiff);
    install_pattern("NxTS", kNext);
    install_pattern("WAVE", kWave);
    install_pattern("Midi", kMidi);
    install_pattern("GIFf", kGif);
    install_pattern("JPEG", kJpeg);
    install_pattern("MooV", kMovie);
}

void fileformat_installpattern(uint32_t type, std::unique_ptr<uint16_t[]> pattern, qlong length) {
    fileformat_ensure();
    std::vector<Sniffer> &list = *fileformat_sniffers();
    for (const Sniffer &sniffer : list)
        if (sniffer.type == type)
            return;
    void *data = pattern.get();
    list.push_back(Sniffer{type, length, pattern_sniff, data, std::move(pattern)});
}

} // namespace qor

using namespace qor;

extern "C" {

void fileformat_installsniffer(uint32_t type, fileformat_sniffer fn, qlong length, void *data) {
    if (!fn || length < 0)
        return;
    fileformat_ensure();
    std::vector<Sniffer> &list = *fileformat_sniffers();
    for (const Sniffer &sniffer : list)
        if (sniffer.type == type)
            return;
    list.push_back(Sniffer{type, std::min<qlong>(length, FILEFORMAT_SNIFF_BYTES), fn, data, nullptr});
}

} // extern "C"
