/*
** patcher/dragdrop/drop_handlers.h
** The drop actions, each a patcher message called once per dragged item
** with (drag, item index, view, argument word), and the edits they make
** through the patcher's editing controller.
*/
#pragma once

#include "qor/types.h"

#include <string>

// Lists each drop action's name once and leaves it to the macro passed as X what is produced for
// each name. In this header the list is expanded into prototypes that share one signature, so
// adding a name here also declares its handler. The functions in namespace qor stand apart from
// the list: they take the patcher plus the finished value, file name or position, and know nothing
// of the drag or the item index. A handler therefore has to work out those values from its drag
// and index before it calls one of them.
#define QOR_DROP_HANDLERS(X)                                                                       \
    X(drag_attr_attrui)                                                                            \
    X(drag_attr_dollarargs)                                                                        \
    X(drag_attr_noargs)                                                                            \
    X(drag_attr_values)                                                                            \
    X(drag_message)                                                                                \
    X(drag_patcher_abstraction)                                                                    \
    X(drag_patcher_subpatcher)                                                                     \
    X(drag_patcher_insert)                                                                         \
    X(drag_patcher_bpatcher)                                                                       \
    X(drag_patcher_open)                                                                           \
    X(drag_patcher_dictionary)                                                                     \
    X(drag_object_new)                                                                             \
    X(drag_prototype)                                                                              \
    X(drag_clipping_patcher)                                                                       \
    X(drag_clipping_bpatcher)                                                                      \
    X(drag_clipping_open)                                                                          \
    X(drag_snippet)                                                                                \
    X(drag_image_fpic)                                                                             \
    X(drag_image_embedded)                                                                         \
    X(drag_file_message)                                                                           \
    X(drag_audiofile_sound)                                                                        \
    X(drag_audiofile_sfplay)                                                                       \
    X(drag_audiofile_buffer)                                                                       \
    X(drag_patcher_pfft)                                                                           \
    X(drag_patcher_poly)                                                                           \
    X(drag_audioplugin_vst)                                                                        \
    X(drag_qorforlive)                                                                             \
    X(drag_qorforlive_qdev)                                                                        \
    X(drag_movie_playlist)                                                                         \
    X(drag_movie_qtmovie)                                                                          \
    X(drag_movie_imovie)                                                                           \
    X(drag_dict_playlist)                                                                          \
    X(drag_javascript_jsui)                                                                        \
    X(drag_javascript_js)                                                                          \
    X(drag_text_text)                                                                              \
    X(drag_shader_slab)                                                                            \
    X(drag_shader_shader)                                                                          \
    X(drag_pass)                                                                                   \
    X(drag_model)                                                                                  \
    X(drag_material)                                                                               \
    X(drag_yezdsp)                                                                                 \
    X(drag_yezwug)                                                                                 \
    X(drag_webpage_jweb)                                                                           \
    X(drag_folder_umenu)                                                                           \
    X(drag_folder_folder)                                                                          \
    X(drag_color_bg)                                                                               \
    X(drag_color_editingbg)                                                                        \
    X(drag_module)                                                                                 \
    X(drag_patchermodule)

extern "C" {

// Turns one list entry into a full prototype. The semicolon belongs to the macro because the list
// puts no separator between its entries. For example, the entry drag_message becomes a function of
// that name returning void pointer and taking p, drag, index, view and argument. A definition with
// other parameter types would not match this declaration.
#define QOR_DECLARE_DROP_HANDLER(name)                                                             \
    void *name(object *p, object *drag, qlong index, object *view, symbol *argument);
// The expansion sits inside the extern "C" block, so the handlers get unmangled names, which also
// means that none of them can be overloaded. The helper macro is undefined straight afterwards,
// while the list itself stays defined and can be expanded again with another macro by code that
// includes this header.
QOR_DROP_HANDLERS(QOR_DECLARE_DROP_HANDLER)
#undef QOR_DECLARE_DROP_HANDLER

} // extern "C"

namespace qor {

/* The edits of drops, through the patcher's editing controller, so that
   they are undone as one step; made directly while the controller has no
   operation of that name. */
void drop_setboxattr(object *p, object *box, symbol *attribute, qlong argc, atom *argv);
// The patcher is both the target of the change and the way to its editing controller, so no
// separate object is passed. A value of several atoms goes in one call: a colour of four parts has
// argc 4 and argv at its first atom.
void drop_setpatcherattr(object *p, symbol *attribute, qlong argc, atom *argv);
// Takes one finished point and no item index. When several files are dropped, any spacing between
// them must already be in x and y, or they would all be pasted at the same place.
void drop_pastefileat(object *p, const std::string &name, double x, double y);
// The dictionary is given by its name and not as a pointer, so the call itself hands over no
// dictionary for anyone to free.
void drop_pastedictionaryat(object *p, symbol *name, double x, double y);
// The target is the existing object o, so there is no position to pass. The patcher p is still
// needed, since the edit goes through its controller.
void drop_pastefileintoobject(object *p, object *o, const std::string &name);

} // namespace qor
