/*
** parameters/mapping/mapping_names.h
** Building and reading source names without the C library's scanners:
** every read is bounded by the buffer it fills, so a name of any length
** from a document or a mapping file is read or shown unchanged, never
** written past a buffer. Numbers are signed decimal.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qor::mapping {

// Appends to a fixed buffer, dropping what does not fit; ok() tells
// whether everything did.
class NameWriter {
public:
    NameWriter(char *out, size_t size) : p_(out), begin_(out), end_(out + size - 1) { *p_ = 0; }
    NameWriter &text(const char *s) {
        while (*s)
            put(*s++);
        return *this;
    }
    NameWriter &number(long long v) {
        char digits[24];
        int n = 0;
        unsigned long long u = v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v;
        do
            digits[n++] = char('0' + u % 10);
        while ((u /= 10) != 0);
        if (v < 0)
            put('-');
        while (n)
            put(digits[--n]);
        return *this;
    }
    NameWriter &character(char c) {
        put(c);
        return *this;
    }
    bool ok() const { return !overflow_; }
    size_t length() const { return size_t(p_ - begin_); }

private:
    void put(char c) {
        if (p_ < end_) {
            *p_++ = c;
            *p_ = 0;
        } else {
            overflow_ = true;
        }
    }
    char *p_;
    char *begin_;
    char *end_;
    bool overflow_ = false;
};

// Reads a name from left to right; every step fails once one did.
class NameReader {
public:
    explicit NameReader(const char *s) : p_(s ? s : "") {}
    // A signed decimal number of at most 18 digits.
    bool number(long long &v) {
        const char *q = p_;
        bool negative = false;
        if (*q == '-' || *q == '+')
            negative = *q++ == '-';
        if (*q < '0' || *q > '9')
            return fail();
        long long r = 0;
        int digits = 0;
        while (*q >= '0' && *q <= '9') {
            if (++digits > 18)
                return fail();
            r = r * 10 + (*q++ - '0');
        }
        v = negative ? -r : r;
        p_ = q;
        return good_;
    }
    bool literal(const char *word) {
        const size_t n = std::strlen(word);
        if (!good_ || std::strncmp(p_, word, n) != 0)
            return fail();
        p_ += n;
        return true;
    }
    // Text up to the next '.', or the end, into a buffer of size bytes;
    // fails when it does not fit or is empty.
    bool word(char *out, size_t size) {
        size_t n = 0;
        while (p_[n] && p_[n] != '.')
            n++;
        if (!good_ || n == 0 || n + 1 > size)
            return fail();
        std::memcpy(out, p_, n);
        out[n] = 0;
        p_ += n;
        return true;
    }
    bool at_end() const { return good_ && *p_ == 0; }
    bool good() const { return good_; }
    const char *rest() const { return p_; }

private:
    bool fail() {
        good_ = false;
        return false;
    }
    const char *p_;
    bool good_ = true;
};

} // namespace qor::mapping
