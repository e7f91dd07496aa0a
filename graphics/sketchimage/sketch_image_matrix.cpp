/*
** graphics/sketchimage/sketch_image_matrix.cpp
** Exchanging pixels with the video extension's named matrices: 4 planes
** of bytes, plane 0 alpha, then red, green, blue. Reached only through
** the extension's entry points, so without it both answer -1.
*/
#include "graphics/sketchimage/sketch_image.h"

#include "core/classes/class_record.h"
#include "core/messaging/dispatch.h"
#include "qor/class.h"
#include "qor/message.h"

#include <cstring>

namespace qor {
namespace {

using MatrixInfo = SketchMatrixInfo;

// The matrix registered under the name, locked while this lives and then
// put back in its previous lock state.
struct LockedMatrix {
    // Moves pixels between a sketch image and a matrix found by name, in either direction. Each
    // transfer holds a LockedMatrix for its whole length, since the cell pointer it gets is used
    // until the last pixel is done. Reading resizes the sketch image to the matrix; writing asks
    // the matrix to take the sketch image's size and then checks what it really became. Callers
    // must test the matrix pointer before using info or data.
    void *matrix = nullptr;
    void *saved = nullptr;
    explicit LockedMatrix(symbol *name) {
        if (!name || !obex_wug_init())
            return;
        matrix = wug_findregistered()(name);
        // The lock message answers the state before it, which the destructor sends back, so a
        // matrix that was already locked stays locked afterwards.
        if (matrix)
            saved = object_method(matrix, gensym("lock"), reinterpret_cast<void *>(1));
    }
    ~LockedMatrix() {
        if (matrix)
            object_method(matrix, gensym("lock"), saved);
    }
    bool info(MatrixInfo &out) const {
        // Cleared first, so that a matrix that fills in nothing fails the type test below.
        std::memset(&out, 0, sizeof out);
        object_method(matrix, gensym("getinfo"), &out);
        return out.type == gensym("char") && out.planecount == 4 && out.dimcount >= 2;
    }
    unsigned char *data() const {
        char *bytes = nullptr;
        object_method(matrix, gensym("getdata"), &bytes);
        return reinterpret_cast<unsigned char *>(bytes);
    }
};

// Indexed by matrix plane, giving the byte's place within a sketch pixel; both directions use it.
constexpr int kPlaneChannel[4] = {kAlpha, kRed, kGreen, kBlue};

symbol *arg_name(qlong argc, atom *argv) { return argc > 0 ? atom_getsym(argv) : nullptr; }

qlong from_matrix(t_sketch_image *x, symbol *name) {
    LockedMatrix m(name);
    MatrixInfo info;
    if (!m.matrix || !m.info(info))
        return -1;
    unsigned char *cells = m.data();
    // The cells are checked before the resize, so a matrix without data leaves the sketch image as
    // it was.
    if (!cells || !sketch_image_resize(x, info.dim[0], info.dim[1]))
        return -1;
    SketchPixels p(x->surface);
    if (!p.data)
        return -1;
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.width; ++i) {
            // Steps come from the matrix, as its rows may be padded: with strides 4 and 1280,
            // column 2 of row 3 starts at byte 3 * 1280 + 2 * 4 = 3848.
            const unsigned char *cell = cells + y * info.dimstride[1] + i * info.dimstride[0];
            for (int plane = 0; plane < 4; ++plane)
                p.pixel(i, y)[kPlaneChannel[plane]] = cell[plane];
        }
    return 0;
}

qlong to_matrix(t_sketch_image *x, symbol *name) {
    LockedMatrix m(name);
    if (!m.matrix)
        return -1;
    MatrixInfo info;
    // Only fills the record with the present settings, so the result is not tested; type and size
    // are then replaced and the rest goes back as read.
    m.info(info);
    info.type = gensym("char");
    info.dimcount = 2;
    info.dim[0] = x->width;
    info.dim[1] = x->height;
    object_method(m.matrix, gensym("setinfo"), &info);
    // The record is read again because the matrix decides what it accepts, and its strides may
    // have changed with the size.
    unsigned char *cells = m.info(info) ? m.data() : nullptr;
    SketchPixels p(x->surface, false);
    // The loops run over the sketch image's size, so a smaller matrix would be written past its
    // end.
    if (!cells || !p.data || info.dim[0] < p.width || info.dim[1] < p.height)
        return -1;
    for (int y = 0; y < p.height; ++y)
        for (int i = 0; i < p.width; ++i) {
            unsigned char *cell = cells + y * info.dimstride[1] + i * info.dimstride[0];
            for (int plane = 0; plane < 4; ++plane)
                cell[plane] = p.pixel(i, y)[kPlaneChannel[plane]];
        }
    return 0;
}

void *m_fromnamedmatrix(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return sketch_answer(rv, from_matrix(x, arg_name(argc, argv)));
}

void *m_tonamedmatrix(t_sketch_image *x, symbol *, qlong argc, atom *argv, atom *rv) {
    return sketch_answer(rv, to_matrix(x, arg_name(argc, argv)));
}

} // namespace

void sketch_image_add_matrix_methods(qorclass *c) {
    class_addmethod(c, as_method(m_fromnamedmatrix), "fromnamedmatrix", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(m_tonamedmatrix), "tonamedmatrix", ATOM_GIMMEBACK, 0);
}

} // namespace qor
