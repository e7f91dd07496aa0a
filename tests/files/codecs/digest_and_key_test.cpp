// MD5 digests against the published vectors, RSA keys applied as the key
// text says (a textbook key worked by hand, a real key pair undoing
// itself), and every argument either refuses.
#include "qor/crypto.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// A 512-bit pair: public "e,n", private "d,n".
const char *const kPublic =
    "10001,c667f4b18e5a0b1edafa0438542934ebb92882a7759c92e1c8409adfd5a6f394484428862812ca3815aaa5963e1813d"
    "c6b848907a848670e26bf2acef2124587";
// The part after the comma is the same modulus as in kPublic; only the exponent differs. Its 128
// hexadecimal digits make 64 bytes, the bound the signature size is held to below.
const char *const kPrivate =
    "af920a7c9ce59d759e7d2402dca6e247be3fd4ee6f2b30e74f97abf56b5123b5829ac685b1b1d60d3cbdca30ea5bed0513abc4"
    "ec2dfe30c5a7cc9b32b9aa8bd1,c667f4b18e5a0b1edafa0438542934ebb92882a7759c92e1c8409adfd5a6f394484428862812c"
    "a3815aaa5963e1813dc6b848907a848670e26bf2acef2124587";

// The result bytes, or "error N" with the out arguments checked cleared.
std::string apply(const char *key, const std::string &bytes) {
    // Both out arguments start at values that a cleared result cannot have, so the checks after a
    // failure show that the call itself wrote null and 0.
    char *out = reinterpret_cast<char *>(1);
    qlong length = -7;
    const qerr err = rsakey_apply(key, bytes.data(), qlong(bytes.size()), &out, &length);
    if (err) {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(length, 0);
        return "error " + std::to_string(err);
    }
    // The allocation has one byte more than the reported length, for a terminator that the length
    // does not count.
    EXPECT_EQ(sysmem_ptrsize(out), length + 1);
    EXPECT_EQ(out[length], '\0');
    // Built from pointer and length, since a result is binary and may hold zero bytes. The copy
    // lets the block be freed before returning.
    std::string result(out, size_t(length));
    sysmem_freeptr(out);
    return result;
}

TEST(Md5Hash, PublishedDigests) {
    const struct {
        std::string in, digest;
    } cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"\0"s, "93b885adfe0da089cdf634904fd59f71"},
    };
    for (const auto &c : cases) {
        char *text = nullptr;
        ASSERT_EQ(md5_hash(c.in.data(), qlong(c.in.size()), &text), 0) << c.in;
        EXPECT_EQ(std::string(text), c.digest) << c.in;
        // 32 hexadecimal digits and the terminator.
        EXPECT_EQ(sysmem_ptrsize(text), 33);
        sysmem_freeptr(text);
    }
    char *text = nullptr;
    EXPECT_EQ(md5_hash(nullptr, 3, &text), -1);
    EXPECT_EQ(md5_hash("abc", 3, nullptr), -1);
    // A length of zero is refused like a negative one, although MD5 itself defines a digest for
    // the empty message.
    EXPECT_EQ(md5_hash("abc", 0, &text), -1);
    EXPECT_EQ(md5_hash("abc", -1, &text), -1);
    EXPECT_EQ(text, nullptr);
}

// Values are read and written low byte first: "A" is 65, and 2790 is 0x0AE6, so the result bytes
// are E6 then 0A. The exponents fit together because 17 * 2753 = 46801, which is 1 modulo 780, the
// least common multiple of 60 and 52.
TEST(RsaKeyApply, TextbookKeyWorkedByHand) {
    // n = 61 * 53 = 3233 (0xca1), e = 17 (0x11), d = 2753 (0xac1).
    const struct {
        const char *key;
        std::string in, out;
    } cases[] = {
        {"11,ca1", "A", "\xE6\x0A"},   // 65^17 mod 3233 = 2790
        {"ac1,ca1", "\xE6\x0A", "A"},   // and back
        {"11,CA1", "A", "\xE6\x0A"},   // either case of digits
        {"11,ca1", "\x01\x00"s, "\x01"}, // high zero bytes do not count
    };
    for (const auto &c : cases)
        EXPECT_EQ(apply(c.key, c.in), c.out) << c.key;
}

TEST(RsaKeyApply, KeyPairUndoesItself) {
    // 32 characters make a 256-bit value, well under the 512-bit modulus, and the last character,
    // which is the highest byte, is not zero, so the digest can come back at full length.
    const std::string digest = "0cc175b9c0f1b6a831c399e269772661";
    const std::string signature = apply(kPrivate, digest);
    // apply reports a refusal as text, so without this stop an error string would be carried on as
    // if it were a signature.
    ASSERT_FALSE(signature.starts_with("error"));
    EXPECT_NE(signature, digest);
    EXPECT_LE(signature.size(), 64u);
    EXPECT_EQ(apply(kPublic, signature), digest);
    EXPECT_NE(apply(kPublic, digest), signature) << "the same key does not undo itself";
}

// Each case spoils one thing and keeps the rest usable. "zero value" has two bytes but the number
// 0, while "no bytes" has a length of 0; both are refused.
TEST(RsaKeyApply, UnusableKeysAndValuesAreRefused) {
    const struct {
        const char *what, *key;
        std::string value;
    } cases[] = {
        {"no comma", "11ca1", "A"},
        {"zero exponent", "0,ca1", "A"},
        {"zero modulus", "11,000", "A"},
        {"empty part", "11,", "A"},
        {"not hexadecimal", "11,cg1", "A"},
        {"blank inside", "11, ca1", "A"},
        {"two commas", "11,ca1,5", "A"},
        {"empty key", "", "A"},
        {"zero value", "11,ca1", "\0\0"s},
        {"no bytes", "11,ca1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(apply(c.key, c.value), "error -1") << c.what;

    // A null key still gets the out arguments cleared, which the marker values make visible.
    char *out = reinterpret_cast<char *>(1);
    qlong length = 9;
    EXPECT_EQ(rsakey_apply(nullptr, "A", 1, &out, &length), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(rsakey_apply("11,ca1", nullptr, 1, &out, &length), -1);
    EXPECT_EQ(rsakey_apply("11,ca1", "A", 1, nullptr, &length), -1);
    EXPECT_EQ(rsakey_apply("11,ca1", "A", 1, &out, nullptr), -1);
}

} // namespace
