/*
** tests/platform/juce_text_test.cpp
** UTF-8 to the toolkit's strings: well-formed text converts as it
** stands, and each malformed sequence becomes one replacement character
** instead of a string the toolkit sizes one way and copies another (an
** overlong zero used to write past its buffer).
*/
#include "platform/system/juce_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JuceText, WellFormedTextConvertsAsItStands) {
    for (const char *text : {"", "plain", "caf\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x8e\xb9 keys"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(qor::utf8_well_formed(text, std::strlen(text)));
        EXPECT_EQ(qor::juce_text(text), juce::String::fromUTF8(text));
        EXPECT_EQ(qor::juce_text(text).toStdString(), std::string(text));
    }
}

TEST(JuceText, EachMalformedSequenceBecomesOneReplacement) {
    const juce::String r = juce::String::charToString(juce::juce_wchar(0xfffd));
    const struct {
        const char *why;
        std::string bytes;
        juce::String expected;
    } cases[] = {
        {"an overlong zero", "a\xc0\x80z", "a" + r + r + "z"},
        {"an overlong slash", "\xe0\x80\xaf", r + r + r},
        {"a stray continuation byte", "qort\x89st", "qort" + r + "st"},
        {"a lead byte before a plain one", "qort\xf0st", "qort" + r + "st"},
        {"a sequence cut short at the end", "x\xe2\x82", "x" + r + r},
        {"a surrogate", "\xed\xa0\x80!", r + r + r + "!"},
        {"past the last code point", "\xf4\x90\x80\x80", r + r + r + r},
        {"bytes no sequence starts with", "\xff\xfe", r + r},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        EXPECT_FALSE(qor::utf8_well_formed(k.bytes.data(), k.bytes.size()));
        EXPECT_EQ(qor::juce_text(k.bytes.c_str()), k.expected);
        EXPECT_EQ(qor::juce_text(k.bytes.data(), int(k.bytes.size())), k.expected);
    }
}

TEST(JuceText, ALengthOrAZeroEndsTheText) {
    const char text[] = "ab\0cd";
    EXPECT_EQ(qor::juce_text(text, 5), "ab");
    EXPECT_EQ(qor::juce_text("abcd", 2), "ab");
    // A length that cuts a sequence leaves a replacement, never a read past.
    EXPECT_EQ(qor::juce_text("\xc3\xa9", 1), juce::String::charToString(juce::juce_wchar(0xfffd)));
    EXPECT_EQ(qor::juce_text(nullptr), juce::String());
}

} // namespace
