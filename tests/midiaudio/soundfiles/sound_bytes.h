#pragma once
// Sound-file bytes for the header and sound-file tests: chunks built by
// hand (big- or little-endian), and sox, the independent maker and reader
// of sound files.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace qor::test::sound {

// Bytes appended in one byte order.
class Bytes {
public:
    explicit Bytes(bool big = true) : big_(big) {}
    Bytes &text(const std::string &s) {
        out += s;
        return *this;
    }
    Bytes &u8(uint8_t v) {
        out.push_back(char(v));
        return *this;
    }
    Bytes &u16(uint16_t v) { return word(v, 2); }
    Bytes &u32(uint32_t v) { return word(v, 4); }
    Bytes &zeros(size_t n) {
        out.append(n, '\0');
        return *this;
    }
    // A chunk: its id, the size of `body` (or `size` when given), body.
    Bytes &chunk(const std::string &id, const std::string &body, int64_t size = -1) {
        text(id);
        u32(uint32_t(size < 0 ? body.size() : uint64_t(size)));
        out += body;
        return *this;
    }
    std::string out;

private:
    Bytes &word(uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(char(v >> (8 * (big_ ? n - 1 - i : i))));
        return *this;
    }
    bool big_;
};

// What a command wrote to its standard output, trailing line break cut;
// `ok` false when it failed.
inline std::string run(const std::string &command, bool *ok = nullptr) {
    std::string text;
    FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        if (ok)
            *ok = false;
        return text;
    }
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (ok)
        *ok = status == 0;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// sox and soxi are installed with the build's packages
// (scripts/install-deps.sh); a machine without them fails here.
inline void require_sox() {
    bool ok = false;
    run("sox --version", &ok);
    ASSERT_TRUE(ok) << "sox is not installed (scripts/install-deps.sh installs it)";
}

// soxi's answer for one field ("-r", "-c", "-s", "-b", "-t", "-e").
inline std::string soxi(const std::string &file, const std::string &field) {
    return run("soxi " + field + " '" + file + "'");
}

// A tone of 0.1 s made by sox with the options (encoding, bits, type).
inline bool sox_tone(const std::string &file, int rate, int channels, const std::string &options) {
    bool ok = false;
    run("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + options +
            " '" + file + "' synth 0.1 sine 440",
        &ok);
    return ok;
}

} // namespace qor::test::sound
