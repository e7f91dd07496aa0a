// A patcher's own style colours in its document: written only once the
// patcher holds them, under their document keys ("bgcolor" of the patcher
// as "default_bgcolor", its locked background as "bgcolor"), and read back
// to the same document.
#include "tests/patcher/document/document_fixture.h"

#include "qor/attr.h"

namespace {

using namespace qor::test;

class DocumentStyleColours : public DocumentTest {};

std::vector<double> colour(object *p, const char *attribute) {
    std::vector<double> out(4);
    out.resize(size_t(object_attr_getdouble_array(p, gensym(attribute), 4, out.data())));
    return out;
}

TEST_F(DocumentStyleColours, OwnColoursWrittenReadAndWrittenAgainTheSame) {
    object *p = patcher();
    const std::vector<std::string> plain = keys_of(sub(write(p), "patcher"));
    for (const char *key : {"default_bgcolor", "bgcolor", "patchlinecolor", "editing_bgcolor"})
        EXPECT_EQ(std::count(plain.begin(), plain.end(), key), 0) << key;

    const double red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, grey[4] = {0.5, 0.5, 0.5, 1};
    object_attr_setdouble_array(p, gensym("bgcolor"), 4, red);
    object_attr_setdouble_array(p, gensym("locked_bgcolor"), 4, green);
    object_attr_setdouble_array(p, gensym("patchlinecolor"), 4, grey);
    dictionary *doc = write(p);
    const std::vector<std::string> keys = keys_of(sub(doc, "patcher"));
    ASSERT_GE(keys.size(), 3u);
    const std::vector<std::string> tail(keys.end() - 3, keys.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"default_bgcolor", "patchlinecolor", "bgcolor"}));

    object *q = load(doc);
    EXPECT_EQ(colour(q, "bgcolor"), (std::vector<double>(red, red + 4)));
    EXPECT_EQ(colour(q, "locked_bgcolor"), (std::vector<double>(green, green + 4)));
    EXPECT_EQ(colour(q, "patchlinecolor"), (std::vector<double>(grey, grey + 4)));
    EXPECT_EQ(to_json(write(q)), to_json(doc));
}

} // namespace
