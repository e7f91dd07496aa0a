// The video extension seen from the drawing layer: a stand-in module bound
// to "plivet" with its entry points, a movie box whose video object
// answers frames as surfaces, and named matrices that "sketch_image"
// reads and writes, plane 0 alpha then red, green, blue.
#include "core/messaging/dispatch.h"
#include "graphics/graphics_entries.h"
#include "graphics/sketchimage/sketch_image.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "support/atom_builders.h"
#include "support/class_helpers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace {

using qor::test::M;
using qor::test::S;

// Stands for the video object inside a movie box. Its flag is reached from outside through the
// "forceloadwithengine" attribute, which is bound to this field by offset.
struct t_fake_video {
    object header;
    void *obex;
    char forceload;
};

struct t_fake_movie {
    object header;
    void *obex;
    // Owned by the movie: movie_new allocates it and movie_free frees it.
    t_fake_video *video;
};

// Plays the module's matrix object. The bytes belong to the Matrix helper that made it, so this
// object must not be used once that helper is gone.
struct t_fake_matrix {
    object header;
    qor::SketchMatrixInfo info;
    std::vector<unsigned char> *cells;
    qlong locked;
};

// Names known to find_registered. The Matrix helper adds an entry when it is built and empties the
// map when it is destroyed.
std::map<symbol *, t_fake_matrix *> g_matrices;
// Globals, because the methods below are plain function pointers and have nowhere else to report
// what they saw.
int g_frames = 0, g_disposed = 0;
bool g_inner_was_null = false;
char g_forceload_seen = 0;

qorclass *g_video = nullptr, *g_matrix = nullptr;

// Answers one frame as a 5 x 3 surface through rv. Before that it records the flag and attempts a
// second movie read from inside the first, so the test can check the guard against nesting.
void *video_frame(t_fake_video *x, symbol *, qlong argc, atom *argv, atom *rv) {
    ++g_frames;
    g_forceload_seen = x->forceload;
    // The module's own work asks for an image again: that read must not nest.
    g_inner_was_null = jgraphics_image_surface_create_from_wug_movie("/inner.mov") == nullptr;
    // Four arguments starting with a symbol are expected; anything else is answered with -1 and
    // leaves rv alone.
    if (argc != 4 || atom_gettype(argv) != ATOM_SYM)
        return reinterpret_cast<void *>(-1);
    atom_setobj(rv, jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 5, 3));
    return nullptr;
}

// The class is looked up once and kept, so bind_module must have registered it before the first
// movie is made. The flag starts at 0, which lets the test see that someone else set it.
void *movie_new(symbol *) {
    static qorclass *movie = class_findbyname(gensym("box"), gensym("wug.movie"));
    auto *x = static_cast<t_fake_movie *>(object_alloc(movie));
    x->video = static_cast<t_fake_video *>(object_alloc(g_video));
    x->video->forceload = 0;
    return x;
}

void movie_free(t_fake_movie *x) { object_free(x->video); }

// Serves as the constructor of classes that are only made with object_alloc, and as the answer for
// module entries these tests don't need.
void *entry_none() { return nullptr; }
// An unregistered name gives null, which is how the "nothing" case below comes about.
void *find_registered(symbol *name) {
    const auto found = g_matrices.find(name);
    return found == g_matrices.end() ? nullptr : found->second;
}
void *wugob_get(t_fake_movie *box) { return box ? box->video : nullptr; }

// Returns the state before the call, so that a caller can put it back when it is done; the test
// checks that the value ends at 0 again.
void *matrix_lock(t_fake_matrix *x, qlong lock) {
    const qlong was = x->locked;
    x->locked = lock;
    return reinterpret_cast<void *>(was);
}
void matrix_getinfo(t_fake_matrix *x, qor::SketchMatrixInfo *info) { *info = x->info; }
// The pointer leads into the vector's storage. matrix_setinfo may move that storage, so data has
// to be fetched after the layout is set, not before.
void matrix_getdata(t_fake_matrix *x, char **data) {
    *data = reinterpret_cast<char *>(x->cells->data());
}
// Takes over type and dimensions but keeps its own plane count, and works out packed strides from
// it. With 4 planes and 3 x 2 cells the strides are 4 and 12, and 24 zeroed bytes are allotted.
void matrix_setinfo(t_fake_matrix *x, qor::SketchMatrixInfo *info) {
    x->info.type = info->type;
    x->info.dim[0] = info->dim[0];
    x->info.dim[1] = info->dim[1];
    x->info.dimstride[0] = x->info.planecount;
    x->info.dimstride[1] = x->info.planecount * info->dim[0];
    x->cells->assign(size_t(info->dim[0] * info->dim[1] * x->info.planecount), 0);
}

// Classes and the "plivet" symbol are shared by the whole process, so the set-up is done once
// although the fixture asks for it before each test.
void bind_module() {
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    g_video = class_new("fake_video", M(entry_none), nullptr, sizeof(t_fake_video), nullptr,
                        ATOM_GIMME, 0);
    // ATOM_GIMMEBACK gives the method an rv to fill, which is where video_frame puts its surface.
    class_addmethod(g_video, M(video_frame), "frameasjsurface", ATOM_GIMMEBACK, 0);
    class_addmethod(g_video, M(+[](t_fake_video *) { ++g_disposed; }), "dispose", 0);
    class_addattr(g_video, attr_offset_new(gensym("forceloadwithengine"), gensym("char"), 0,
                                           nullptr, nullptr, offsetof(t_fake_video, forceload)));
    class_register(gensym("nobox"), g_video);

    qorclass *movie = class_new("wug.movie", M(movie_new), M(movie_free), sizeof(t_fake_movie),
                                nullptr, ATOM_GIMME, 0);
    // The movie goes into the "box" namespace, where movie_new looks it up; the other classes here
    // go into "nobox".
    class_register(gensym("box"), movie);

    g_matrix = class_new("fake_matrix", M(entry_none), nullptr, sizeof(t_fake_matrix), nullptr,
                         ATOM_GIMME, 0);
    class_addmethod(g_matrix, M(matrix_lock), "lock", ATOM_CANT, 0);
    class_addmethod(g_matrix, M(matrix_getinfo), "getinfo", ATOM_CANT, 0);
    class_addmethod(g_matrix, M(matrix_getdata), "getdata", ATOM_CANT, 0);
    class_addmethod(g_matrix, M(matrix_setinfo), "setinfo", ATOM_CANT, 0);
    class_register(gensym("nobox"), g_matrix);

    size_t count = 0;
    const char *const *names = qor::wug_entry_names(&count);
    qorclass *module =
        class_new("fake_plivet", M(entry_none), nullptr, sizeof(object), nullptr, ATOM_GIMME, 0);
    // A method is added for each name in the list, so a lookup of any of them finds something.
    // Only two have real work to do; the others answer null.
    for (size_t i = 0; i < count; ++i) {
        const std::string name = names[i];
        method m = M(entry_none);
        if (name == "exp_wug_object_findregistered")
            m = M(find_registered);
        else if (name == "exp_qor_wug_obex_wugob_get")
            m = M(wugob_get);
        class_addmethod(module, m, names[i], ATOM_CANT, 0);
    }
    class_register(gensym("nobox"), module);
    // Binding an instance to the symbol makes the module findable by name. It stays bound for the
    // rest of the process.
    gensym("plivet")->thing = static_cast<object *>(object_alloc(module));
}

// Builds a matrix of zeroed cells, registers it under a name and frees it at the end of the scope.
// The matrix object points at the cells member, so a Matrix must not be copied or moved.
struct Matrix {
    std::vector<unsigned char> cells;
    t_fake_matrix *m;
    Matrix(const char *name, const char *type, qlong planes, qlong w, qlong h) {
        m = static_cast<t_fake_matrix *>(object_alloc(g_matrix));
        m->info = {};
        m->info.type = gensym(type);
        m->info.planecount = planes;
        m->info.dimcount = 2;
        m->info.dim[0] = w;
        m->info.dim[1] = h;
        m->info.dimstride[0] = planes;
        m->info.dimstride[1] = planes * w;
        cells.assign(size_t(w * h * planes), 0);
        m->cells = &cells;
        m->locked = 0;
        g_matrices[gensym(name)] = m;
    }
    ~Matrix() {
        // Empties the whole map, not just this matrix's name, so no lookup should follow once one
        // Matrix of a test has gone.
        g_matrices.clear();
        object_free(m);
    }
};

class VideoExtension : public testing::Test {
protected:
    void SetUp() override {
        sketch_image_init();
        bind_module();
    }
};

TEST_F(VideoExtension, MovieFrameWithoutNesting) {
    g_frames = g_disposed = 0;
    t_jsurface *s = jgraphics_image_surface_create_from_wug_movie("/movies/clip.mov");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 5);
    // Still 1 although video_frame tried a read of its own: the inner call was turned away before
    // it reached a video object.
    EXPECT_EQ(g_frames, 1);
    EXPECT_EQ(g_disposed, 1);
    // movie_new left the flag at 0, so a 1 shows that it was set before the frame was asked for.
    EXPECT_EQ(g_forceload_seen, 1);
    EXPECT_TRUE(g_inner_was_null);
    jgraphics_surface_destroy(s);
    // The outer read is over: the next one works again.
    t_jsurface *again = jgraphics_image_surface_create_from_wug_movie("/movies/clip.mov");
    EXPECT_NE(again, nullptr);
    jgraphics_surface_destroy(again);
}

TEST_F(VideoExtension, NamedMatricesBothWays) {
    // Four planes of 3 x 2 cells make 24 bytes, and the largest value written, 23 x 10 = 230,
    // still fits a byte.
    Matrix m("frames", "char", 4, 3, 2);
    for (size_t i = 0; i < m.cells.size(); ++i)
        m.cells[i] = (unsigned char)(i * 10);
    std::vector<atom> none;
    auto *x = static_cast<t_sketch_image *>(
        object_new_typed(gensym("nobox"), gensym("sketch_image"), 0, none.data()));
    atom rv{};
    std::vector<atom> name{S("frames")};
    object_method_typed(x, gensym("fromnamedmatrix"), 1, name.data(), &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(x->width, 3);
    EXPECT_EQ(x->height, 2);
    EXPECT_EQ(m.m->locked, 0); // back to its previous state
    // Cell (1, 1) is at byte 4 x (3 + 1) = 16: alpha 160, red 170, green 180, blue 190.
    unsigned char *p = jgraphics_image_surface_lockpixels(x->surface, 1, 1, 1, 1, nullptr, nullptr);
    // The order is reversed on the way in: plane 0 goes to byte 3 and plane 3 to byte 0.
    EXPECT_EQ(p[3], 160);
    EXPECT_EQ(p[2], 170);
    EXPECT_EQ(p[1], 180);
    EXPECT_EQ(p[0], 190);
    // Changes blue from 190 to 7, so the second matrix can only match if it was filled from the
    // image and not from the first matrix.
    p[0] = 7;
    jgraphics_image_surface_unlockpixels(x->surface, p);

    // Starts with the wrong type and size on purpose; writing to it has to change both through
    // "setinfo".
    Matrix out("out", "float32", 4, 1, 1);
    std::vector<atom> outname{S("out")};
    object_method_typed(x, gensym("tonamedmatrix"), 1, outname.data(), &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(out.m->info.type, gensym("char"));
    // Stops the test if the matrix wasn't resized to 3 x 2 x 4 bytes, since the indexes below
    // would then read past the end.
    ASSERT_EQ(out.cells.size(), 24u);
    EXPECT_EQ(out.cells[16], 160);
    // Byte 19 is plane 3 of the cell that starts at 16, the blue that was set to 7.
    EXPECT_EQ(out.cells[19], 7);

    // Not 4 planes of bytes, or no such matrix: -1 and the image as it was.
    Matrix three("three", "char", 3, 2, 2);
    for (const char *bad : {"three", "nothing"}) {
        std::vector<atom> arg{S(bad)};
        object_method_typed(x, gensym("fromnamedmatrix"), 1, arg.data(), &rv);
        EXPECT_EQ(atom_getlong(&rv), -1) << bad;
        EXPECT_EQ(x->width, 3);
    }
    // This fixture keeps no list of objects, so the image is freed by hand.
    object_free(x);
}

} // namespace
