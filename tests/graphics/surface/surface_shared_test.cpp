// Image files shared by file name and path id: one surface with a
// reference per asker, another for another folder, and after the last
// release the file is read again.
#include "graphics/surface/image_surface.h"

#include "qor/path.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes small PNG files into two temporary folders, asks for them by name and path id, and tells
// a shared surface from a fresh one by pointer, reference count and image size. The size passed in
// here is what marks a file's version, since the pixels are left transparent. Each surface
// obtained is matched by one destroy, so that a test leaves no reference behind.
std::string png_of(int width, int height) {
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return std::string(static_cast<const char *>(out.getData()), out.getDataSize());
}

class SharedSurfaces : public testing::Test {
protected:
    void SetUp() override {
        // The same name goes into both folders, so the path id alone tells the two files apart.
        for (auto *t : {&one, &two})
            t->put("picture.png", png_of(2, 3));
        ASSERT_EQ(path_frompathname(one.dir.c_str(), &path_one, nullptr), 0);
        ASSERT_EQ(path_frompathname(two.dir.c_str(), &path_two, nullptr), 0);
        ASSERT_NE(path_one, path_two);
    }
    qor::test::TempFolder one{"qor_surface"}, two{"qor_surface"};
    int16_t path_one = 0, path_two = 0;
};

TEST_F(SharedSurfaces, SameFileSameSurfaceOtherFolderAnother) {
    t_jsurface *a = jgraphics_image_surface_create_referenced("picture.png", path_one);
    t_jsurface *b = jgraphics_image_surface_create_referenced("picture.png", path_one);
    t_jsurface *c = jgraphics_image_surface_create_referenced("picture.png", path_two);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->references, 2);
    EXPECT_NE(a, c);
    EXPECT_EQ(c->references, 1);
    // The key joins name and path id with an underscore: id 3 would give "picture.png_3".
    EXPECT_STREQ(a->key->name, ("picture.png_" + std::to_string(path_one)).c_str());
    EXPECT_EQ(jgraphics_image_surface_get_width(a), 2);
    EXPECT_EQ(jgraphics_image_surface_get_height(a), 3);
    // The pointers a and b are equal, yet both are destroyed, because each request took its own
    // reference.
    jgraphics_surface_destroy(a);
    jgraphics_surface_destroy(b);
    jgraphics_surface_destroy(c);
}

TEST_F(SharedSurfaces, AfterTheLastReleaseTheFileIsReadAgain) {
    t_jsurface *a = jgraphics_image_surface_create_referenced("picture.png", path_one);
    ASSERT_NE(a, nullptr);
    // The new file is 5 wide and the old one 2, so the width shows which version a surface was
    // read from.
    one.put("picture.png", png_of(5, 4)); // a shared surface does not look at the file
    t_jsurface *b = jgraphics_image_surface_create_referenced("picture.png", path_one);
    EXPECT_EQ(b, a);
    EXPECT_EQ(jgraphics_image_surface_get_width(b), 2);
    jgraphics_surface_destroy(a);
    EXPECT_EQ(jgraphics_image_surface_get_width(b), 2); // b still holds it
    jgraphics_surface_destroy(b);
    // Both references are gone by now, so this request finds nothing to share and must read the 5
    // x 4 file.
    t_jsurface *c = jgraphics_image_surface_create_referenced("picture.png", path_one);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(c), 5);
    EXPECT_EQ(c->references, 1);
    jgraphics_surface_destroy(c);
}

TEST_F(SharedSurfaces, UnreadableFilesAndNamesGiveNull) {
    one.put("broken.png", "not an image");
    EXPECT_EQ(jgraphics_image_surface_create_referenced("broken.png", path_one), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("missing.png", path_one), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_referenced("", path_one), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_referenced(nullptr, path_one), nullptr);
    // A failed read registers nothing: the file is read once it is good.
    one.put("broken.png", png_of(1, 1));
    // Same name and path id as the failed request above, so a remembered failure would show up
    // here as null.
    t_jsurface *s = jgraphics_image_surface_create_referenced("broken.png", path_one);
    ASSERT_NE(s, nullptr);
    jgraphics_surface_destroy(s);
}

TEST_F(SharedSurfaces, ReferenceAndDestroyPassNull) {
    EXPECT_EQ(jgraphics_surface_reference(nullptr), nullptr);
    jgraphics_surface_destroy(nullptr);
}

} // namespace
