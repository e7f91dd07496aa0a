// Signed dictionary text: a dictionary signed with one key of a pair comes
// back whole through the other; a changed text, the wrong key, and
// signatures that only match part of the digest (short results, a result
// with a byte more, lengths past the payload) all fail the check, answer
// nonzero and store nothing.
#include "qor/compression.h"
#include "support/test_paths.h"
#include "qor/crypto.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

// The pair is made once for the suite and shared by its tests through two static strings, which
// hold the keys as text in the form rsakey_apply takes. A text is signed with signing_ and checked
// with checking_.
class SignedText : public testing::Test {
protected:
    // One key pair of the UI library's own making, from fixed seeds.
    static void SetUpTestSuite() {
        juce::RSAKey pub, priv;
        const int seeds[] = {11, 23, 5, 1999};
        juce::RSAKey::createKeyPair(pub, priv, 256, seeds, 4);
        // The private key signs and the public one checks. The strings live on the heap until
        // TearDownTestSuite deletes them, so they may be used only while the suite runs.
        signing_ = new std::string(priv.toString().toStdString());
        checking_ = new std::string(pub.toString().toStdString());
    }
    static void TearDownTestSuite() {
        delete signing_;
        delete checking_;
    }

    // For keys and values that must work: a refusal is recorded as a test failure and yields an
    // empty string. The test for null is there because a std::string must not be built from a null
    // pointer.
    static std::string applied(const std::string &key, const std::string &bytes) {
        char *out = nullptr;
        qlong length = 0;
        EXPECT_EQ(rsakey_apply(key.c_str(), bytes.data(), qlong(bytes.size()), &out, &length), 0);
        std::string result(out ? out : "", size_t(length));
        sysmem_freeptr(out);
        return result;
    }

    static std::string md5(const std::string &text) {
        char *digest = nullptr;
        EXPECT_EQ(md5_hash(text.data(), qlong(text.size()), &digest), 0);
        std::string result(digest ? digest : "");
        sysmem_freeptr(digest);
        return result;
    }

    // A signed text built from its parts: the length field, the signature
    // and the JSON text, compressed.
    static std::string framed(uint64_t length_field, const std::string &signature, const std::string &json) {
        // The length field is given apart from the signature, so that a test can frame a length
        // that does not match the bytes that follow.
        std::string payload;
        // Eight bytes, low byte first: a length of 32 becomes 0x20 and seven zero bytes.
        for (int i = 0; i < 8; ++i)
            payload += char((length_field >> (8 * i)) & 0xFF);
        payload += signature + json;
        handle h = sysmem_newhandle(0);
        EXPECT_EQ(compression_compressjson(payload.data(), qlong(payload.size()), h), 0);
        // The compressed text is read up to its terminator and copied, as the handle is freed
        // next.
        std::string text(*h);
        sysmem_freehandle(h);
        return text;
    }

    static std::string signed_by_hand(const std::string &json) {
        // What gets signed is the 32-character hexadecimal digest, not the JSON. The length field
        // takes the size the signature really has, which can be less than the size of the modulus.
        const std::string signature = applied(*signing_, md5(json));
        return framed(signature.size(), signature, json);
    }

    // Finds out whether the JSON classes exist by making one object of each. They are freed
    // separately, so that one without the other leaves nothing behind.
    static bool have_json() {
        object *reader = jsonreader_new(), *writer = jsonwriter_new();
        const bool both = reader && writer;
        if (reader)
            object_free(reader);
        if (writer)
            object_free(writer);
        return both;
    }

    static std::string *signing_, *checking_;
};

std::string *SignedText::signing_ = nullptr;
std::string *SignedText::checking_ = nullptr;

// The digest covers these exact bytes, so tabs and line ends count as much as the values do.
const std::string kJson = "{\n\t\"name\" : \"metro\",\n\t\"interval\" : 250\n}\n";

// The ground for the other tests: a genuine signature, put through the checking key, must give
// back the full digest.
TEST_F(SignedText, TheKeyPairUndoesItself) {
    const std::string digest = md5(kJson);
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_EQ(applied(*checking_, applied(*signing_, digest)), digest);
}

// The check runs before the JSON is read, so these need no reader: each
// must fail with nothing stored.
TEST_F(SignedText, FailedChecksStoreNothing) {
    const std::string digest = md5(kJson);
    // A genuine signature, reused in cases where something else is wrong: the JSON after it or the
    // length in front of it. The length past the payload is one more than the signature and JSON
    // together; the largest one is all ones, where adding the field's own 8 bytes would wrap round
    // to 7.
    const std::string good = applied(*signing_, digest);
    const struct {
        const char *what;
        std::string text;
        std::string key;
    } cases[] = {
        {"the JSON changed after signing", framed(good.size(), good, "{\n\t\"name\" : \"metrO\",\n\t\"interval\" : 250\n}\n"), *checking_},
        {"the JSON lengthened after signing", framed(good.size(), good, kJson + " "), *checking_},
        {"the signing key used to check", signed_by_hand(kJson), *signing_},
        {"a key of another pair", signed_by_hand(kJson), "11,ca1"},
        {"an unusable key", signed_by_hand(kJson), "nonsense"},
        {"a result of only the digest's first character",
         [&] {
             // Through the checking key this signature gives just one character, which does match
             // the digest's start. A comparison only as long as the result would accept it, so the
             // lengths must agree too.
             const std::string s = applied(*signing_, digest.substr(0, 1));
             return framed(s.size(), s, kJson);
         }(),
         *checking_},
        {"a result of the digest's first 31 characters",
         [&] {
             // The same with a single character missing, the nearest a short result can come.
             const std::string s = applied(*signing_, digest.substr(0, 31));
             return framed(s.size(), s, kJson);
         }(),
         *checking_},
        {"a result of the digest and one byte more",
         [&] {
             // The opposite case: the first 32 characters match and a 33rd follows, so comparing
             // only the digest's length would accept it.
             const std::string s = applied(*signing_, digest + "0");
             return framed(s.size(), s, kJson);
         }(),
         *checking_},
        {"a zero signature length", framed(0, "", kJson), *checking_},
        {"a signature length past the payload", framed(good.size() + kJson.size() + 1, good, kJson), *checking_},
        {"the largest signature length", framed(~uint64_t(0), good, kJson), *checking_},
        {"a signature far longer than the key allows", framed(4000, std::string(4000, '\xFF'), kJson), *checking_},
        {"a payload shorter than its length field", [] {
             // Three bytes cannot even hold the 8-byte length field.
             handle h = sysmem_newhandle(0);
             compression_compressjson("abc", 3, h);
             std::string text(*h);
             sysmem_freehandle(h);
             return text;
         }(), *checking_},
    };
    for (const auto &c : cases) {
        // A marker that is compared and not followed. A failed check must leave the argument as it
        // was; clearing it to null would fail here as well.
        dictionary *d = reinterpret_cast<dictionary *>(0x1234);
        // Only a nonzero answer is asked for, not a particular code.
        EXPECT_NE(jcrypto_signedtexttodictionary(c.key.c_str(), c.text.data(), qlong(c.text.size()), &d), 0)
            << c.what;
        EXPECT_EQ(d, reinterpret_cast<dictionary *>(0x1234)) << c.what;
    }
}

TEST_F(SignedText, TextsThatAreNoSignedTextAreRefused) {
    const std::string genuine = signed_by_hand(kJson);
    dictionary *d = nullptr;
    EXPECT_EQ(jcrypto_signedtexttodictionary(nullptr, genuine.data(), qlong(genuine.size()), &d), -1);
    EXPECT_EQ(jcrypto_signedtexttodictionary(checking_->c_str(), nullptr, 10, &d), -1);
    EXPECT_EQ(jcrypto_signedtexttodictionary(checking_->c_str(), genuine.data(), qlong(genuine.size()), nullptr), -1);
    EXPECT_EQ(jcrypto_signedtexttodictionary(checking_->c_str(), kJson.data(), qlong(kJson.size()), &d), -1)
        << "no compressed text";
    std::string damaged = genuine;
    // The replacement differs from what was there whatever the character: an 'A' becomes 'B',
    // anything else becomes 'A'.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'A' ? 'B' : 'A';
    EXPECT_EQ(jcrypto_signedtexttodictionary(checking_->c_str(), damaged.data(), qlong(damaged.size()), &d), -1);
    EXPECT_EQ(d, nullptr);

    handle h = sysmem_newhandle(0);
    EXPECT_EQ(jcrypto_dictionarytosignedtext(signing_->c_str(), nullptr, h), -1);
    // A real dictionary, so that the refusals below come from the other arguments.
    dictionary *empty = dictionary_new();
    EXPECT_EQ(jcrypto_dictionarytosignedtext(nullptr, empty, h), -1);
    EXPECT_EQ(jcrypto_dictionarytosignedtext(signing_->c_str(), empty, nullptr), -1);
    EXPECT_EQ(jcrypto_dictionarytosignedtext("nonsense", empty, h), -1);
    // After all these refusals the handle is still empty: no partial text was written.
    EXPECT_EQ(sysmem_handlesize(h), 0);
    object_free(empty);
    sysmem_freehandle(h);
}

TEST_F(SignedText, GenuineTextGivesItsDictionary) {
    if (!have_json())
        GTEST_SKIP() << "no JSON reader and writer classes in this build";
    // The signed text is found with other text before and after it, as when it is pasted from a
    // message.
    const std::string text = "Pasted:\n" + signed_by_hand(kJson) + "\n";
    dictionary *d = nullptr;
    ASSERT_EQ(jcrypto_signedtexttodictionary(checking_->c_str(), text.data(), qlong(text.size()), &d), 0);
    ASSERT_NE(d, nullptr);
    qlong interval = 0;
    const char *name = nullptr;
    EXPECT_EQ(dictionary_getlong(d, gensym("interval"), &interval), 0);
    EXPECT_EQ(interval, 250);
    EXPECT_EQ(dictionary_getstring(d, gensym("name"), &name), 0);
    EXPECT_STREQ(name, "metro");
    // The caller owns the dictionary it is given and frees it.
    object_free(d);

    // A text made apart from this code, by the format's description alone,
    // signed with the textbook key "ac1,ca1" (n = 3233, d = 2753).
    std::ifstream file((std::string(QOR_TESTS_FILES_DIR) + "/codecs/signed_by_textbook_key.txt").c_str(), std::ios::binary);
    std::stringstream apart;
    apart << file.rdbuf();
    // A file that could not be opened reads as empty, and stops here instead of looking like a
    // failed signature.
    ASSERT_FALSE(apart.str().empty());
    // Reset because the old pointer is freed; left in place, it would satisfy the null check
    // without a new dictionary.
    d = nullptr;
    ASSERT_EQ(jcrypto_signedtexttodictionary("11,ca1", apart.str().data(), qlong(apart.str().size()), &d), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getlong(d, gensym("interval"), &interval), 0);
    EXPECT_EQ(interval, 250);
    object_free(d);

    // A genuine text whose value is no dictionary stores nothing.
    const std::string array = signed_by_hand("[ 1, 2 ]");
    d = nullptr;
    // The answer is 0 because the signature holds, yet no dictionary comes back. A caller has to
    // look at the pointer as well as the answer.
    EXPECT_EQ(jcrypto_signedtexttodictionary(checking_->c_str(), array.data(), qlong(array.size()), &d), 0);
    EXPECT_EQ(d, nullptr);
}

TEST_F(SignedText, DictionaryRoundTripsThroughTheKeyPair) {
    if (!have_json())
        GTEST_SKIP() << "no JSON reader and writer classes in this build";
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("interval"), 250);
    dictionary_appendstring(d, gensym("name"), "metro");
    handle h = sysmem_newhandle(0);
    ASSERT_EQ(jcrypto_dictionarytosignedtext(signing_->c_str(), d, h), 0);
    // Freed before the text is used, since the signed text stands on its own.
    object_free(d);
    const std::string text(*h);
    sysmem_freehandle(h);
    EXPECT_EQ(compression_istextcompressedjson(text.data(), qlong(text.size())), 1);

    dictionary *back = nullptr;
    ASSERT_EQ(jcrypto_signedtexttodictionary(checking_->c_str(), text.data(), qlong(text.size()), &back), 0);
    ASSERT_NE(back, nullptr);
    qlong interval = 0;
    const char *name = nullptr;
    EXPECT_EQ(dictionary_getlong(back, gensym("interval"), &interval), 0);
    EXPECT_EQ(interval, 250);
    EXPECT_EQ(dictionary_getstring(back, gensym("name"), &name), 0);
    EXPECT_STREQ(name, "metro");
    object_free(back);

    // The other key of the pair does not check it.
    dictionary *none = nullptr;
    // Swapping the roles fails: the signature was made with this key, and applying it again does
    // not give the digest.
    EXPECT_NE(jcrypto_signedtexttodictionary(signing_->c_str(), text.data(), qlong(text.size()), &none), 0);
    EXPECT_EQ(none, nullptr);
}

} // namespace
