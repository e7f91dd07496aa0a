/*
** files/handles/sysfile_text.cpp
** Text files: reading the rest of a file as UTF-8 text with its line
** breaks made uniform, and writing text with line feeds.
*/
#include "core/utilities/c_edge.h"
#include "files/handles/sysfile_internal.h"
#include "platform/file_calls.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <vector>
#include <sys/types.h>
#include <unistd.h>

namespace qor {
namespace {

// Reads text from a file into a handle and writes it from a handle to a file, with a string in
// between each way. Reading gathers the bytes in chunks, makes marked UTF-16 or UTF-8 into
// unmarked UTF-8, refuses zero bytes and converts line breaks. Only then is the caller's handle
// resized and filled, so a failure before that leaves its contents alone. Writing sends the string
// at the current position and then ends the file there.
constexpr size_t kChunk = 65536;

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// Surrogates are not checked for here; utf16_to_utf8 replaces unpaired ones before calling.
void put_utf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16 after its byte-order mark; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(const std::string &in, bool bigendian) {
    std::string out;
    auto unit = [&](size_t i) -> uint32_t {
        auto b0 = static_cast<unsigned char>(in[i]), b1 = static_cast<unsigned char>(in[i + 1]);
        return bigendian ? (uint32_t(b0) << 8 | b1) : (uint32_t(b1) << 8 | b0);
    };
    // Starts at 2 to pass over the byte-order mark; an odd byte left at the end is dropped.
    for (size_t i = 2; i + 1 < in.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < in.size()) {
            uint32_t v = unit(i + 2);
            if (v >= 0xDC00 && v < 0xE000) {
                // Each half of a pair brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                // = U+1F600. The extra step of 2 then passes over the second half.
                put_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        put_utf8(out, u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

std::string with_linefeeds(const char *text, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // The LF of a CR LF is skipped, so the pair makes one break: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (i + 1 < n && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool read_rest(filehandle fh, qlong maxlength, std::string &out) {
    std::vector<char> chunk(kChunk);
    for (;;) {
        qlong want = qlong(kChunk);
        // A `maxlength` of 0 or less sets no limit. With 70000, a full first chunk of 65536 leaves
        // 4464 to ask for, and after those `want` is 0 and the loop ends.
        if (maxlength > 0 && maxlength - qlong(out.size()) < want)
            want = maxlength - qlong(out.size());
        if (want <= 0)
            return true;
        qlong got = want;
        if (sysfile_read(fh, &got, chunk.data()) != QERR_NONE)
            return false;
        out.append(chunk.data(), size_t(got));
        if (got < want)
            return true;
    }
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr sysfile_readtextfile(filehandle fh, handle h, qlong maxlength, qlong flags) {
    if (!fh || !h)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&]() -> qerr {
        std::string text;
        if (!read_rest(fh, maxlength, text))
            return QERR_GENERIC;
        // The marks choose the conversion; text without one is taken as it stands. The limit was
        // already applied to the raw bytes, so the converted text may be longer than `maxlength`.
        if (!(flags & SYSFILE_TEXT_KEEP_ENCODING)) {
            if (text.size() >= 2 && uint8_t(text[0]) == 0xFF && uint8_t(text[1]) == 0xFE)
                text = utf16_to_utf8(text, false);
            else if (text.size() >= 2 && uint8_t(text[0]) == 0xFE && uint8_t(text[1]) == 0xFF)
                text = utf16_to_utf8(text, true);
            else if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
                text.erase(0, 3);
        }
        // Has to follow the conversion, because plain ASCII characters in UTF-16 carry a zero byte
        // each. Line breaks come later still, as a CR or LF byte may be half of another UTF-16
        // character.
        if (text.find('\0') != std::string::npos)
            return QERR_GENERIC; // binary contents
        if (flags & SYSFILE_TEXT_LINEFEEDS)
            text = with_linefeeds(text.data(), text.size());
        if (sysmem_resizehandle(h, qlong(text.size())) != QERR_NONE)
            return QERR_GENERIC;
        if (!text.empty())
            std::memcpy(*h, text.data(), text.size());
        return QERR_NONE;
    });
}

qerr sysfile_writetextfile(filehandle fh, handle h, qlong flags) {
    if (!fh || !h)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&]() -> qerr {
        size_t n = size_t(sysmem_handlesize(h));
        // One terminating zero at the end of the handle is not written to the file; zeros before
        // it are.
        if (n > 0 && (*h)[n - 1] == 0)
            --n;
        std::string text = flags & SYSFILE_TEXT_LINEFEEDS ? with_linefeeds(*h, n) : std::string(*h, n);
        qlong count = qlong(text.size());
        // A write can succeed with fewer bytes than asked, as into memory that may not grow, so
        // the count is compared too.
        if (sysfile_write(fh, &count, text.data()) != QERR_NONE || count != qlong(text.size()))
            return QERR_GENERIC;
        // Cuts off what an older, longer text left behind: 4 bytes written at the start of a
        // 10-byte file leave a 4-byte file. Bytes before the position where writing began are
        // kept.
        off_t end = qor::file_calls().lseek(sysfile_descriptor(fh), 0, SEEK_CUR);
        if (end < 0 || sysfile_seteof(fh, qlong(end)) != QERR_NONE)
            return QERR_GENERIC;
        return QERR_NONE;
    });
}

} // extern "C"
