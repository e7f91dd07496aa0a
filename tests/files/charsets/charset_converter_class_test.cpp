// The converter as a class of the "nobox" name space: made by class name
// with two encoding symbols, converting through its message "convert",
// freed as any object is, and agreeing with the shared Mac Roman table.
#include "files/files_entries.h"
#include "qor/charset.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using qor::test::PostCapture;

void *by_name(const char *from, const char *to) {
    return object_new(gensym("nobox"), gensym("charset_converter"), gensym(from), gensym(to));
}

// The converted bytes through the message, or the result code as text.
std::string send_convert(void *c, const std::string &in) {
    char *out = nullptr;
    qlong count = 0;
    const auto err = qerr(reinterpret_cast<intptr_t>(
        object_method(c, gensym("convert"), in.data(), qlong(in.size()), &out, &count)));
    if (err)
        return "error " + std::to_string(err);
    std::string result(out, size_t(count));
    sysmem_freeptr(out);
    return result;
}

TEST(CharsetConverterClass, MadeByClassNameAtTheInitEntry) {
    charset_init();
    qorclass *c = class_findbyname(gensym("nobox"), gensym("charset_converter"));
    ASSERT_NE(c, nullptr);
    charset_init(); // again: the same class, registered once
    EXPECT_EQ(class_findbyname(gensym("nobox"), gensym("charset_converter")), c);

    void *x = by_name("utf-8", "utf-16le");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), gensym("charset_converter"));
    EXPECT_EQ(send_convert(x, "A\xC3\xA9"), std::string("A\0\xE9\0", 4));
    EXPECT_EQ(send_convert(x, "\xFF"), "error -1");
    object_free(x);

    // Made by function, it is the same kind of object, freed either way.
    t_charset_converter *y = charset_converter_new(gensym("utf-8"), gensym("iso-8859-1"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(object_classname(y), gensym("charset_converter"));
    EXPECT_EQ(send_convert(y, "\xC3\xA9"), "\xE9");
    object_free(y);
}

TEST(CharsetConverterClass, RefusedPairsMakeNoObject) {
    charset_init();
    PostCapture cap;
    for (const auto &[from, to] :
         {std::pair{"utf-8", "klingon"}, std::pair{"binary", "utf-8"}, std::pair{"", "utf-8"}}) {
        EXPECT_EQ(by_name(from, to), nullptr) << from << " to " << to;
    }
    EXPECT_EQ(object_new(gensym("nobox"), gensym("charset_converter")), nullptr);
    EXPECT_TRUE(cap.contains("could not create new converter (bad or no character set supplied)"));
}

// Every byte both ways: a converter made by name and the shared table
// give the same bytes, so legacy documents read alike by either road.
TEST(CharsetConverterClass, MacRomanByClassNameAgreesWithTheTable) {
    charset_init();
    std::string every;
    for (int b = 1; b < 0x100; ++b)
        every += char(b);
    qlong length = 0;
    char *table = charset_macromantoutf8(every.data(), qlong(every.size()), &length);
    ASSERT_NE(table, nullptr);
    const std::string utf8(table, size_t(length));
    sysmem_freeptr(table);

    void *to_utf8 = by_name("macroman", "utf-8");
    void *back = by_name("utf-8", "macroman");
    ASSERT_NE(to_utf8, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(send_convert(to_utf8, every), utf8);
    EXPECT_EQ(send_convert(back, utf8), every);
    object_free(to_utf8);
    object_free(back);
}

} // namespace
