/*
** files/loading/loading_hooks.h
** What the document loader asks of the folders above it: the load bangs
** that run when the outermost load ends, the open windows of a file, the
** packages offered on the server list, the text editor that opens what is
** no document, the platform's dialogs, the openers of what is no patcher,
** and the objects that take what no opener takes.
** Null: that service is not there, and the loader does without it.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;
struct binbuf;

namespace qor {

struct LoadingHooks {
    // Sends "loadbang" to the patcher and every patcher nested in it.
    // Null: no load bangs are sent.
    void (*loadbang_patcher)(object *patcher);
    // Empties the queue of patchers waiting for their load bang. Null:
    // nothing waits.
    void (*loadbang_clearqueue)();
    // The number of suspensions of load bangs in force. Null: never
    // suspended.
    qlong (*loadbang_suspended)();
    // The patcher of an open top-level window showing the file. Null: no
    // window is ever reused.
    object *(*findtoplevelwindow)(const char *name, int16_t path);
    // The text editor, for a file opened as a document that is none: the
    // file opened as text, or a binary message buffer shown as text under
    // the file's name; the editor keeps what it opens. Null: the file is
    // not shown.
    qlong (*texteditor_openfile)(const char *name, int16_t path);
    void (*texteditor_showbinbuf)(struct binbuf *b, const char *name);
    // The packages on the server list, by name, each a dictionary whose
    // "filelist" dictionary holds an "externals" array of file names; the
    // list stays its owner's. Null: no list, and no package is hinted at.
    struct _dictionary *(*serverpackages)();

    // The platform's dialogs (the window layer): 0 when the user chose,
    // nonzero when cancelled. Null: no dialog can be shown, and every
    // request answers cancelled.
    qerr (*jdialog_getfile)(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                            qlong count, int16_t folder, const char *message,
                            const char *prompt);
    qerr (*jdialog_savefile)(char *name, int16_t *path, uint32_t *type, const uint32_t *types,
                             qlong count, int16_t folder, const char *defaultname,
                             const char *prompt, const char *message, qlong autoextension);
    qerr (*jdialog_choosefolder)(int16_t *path, int16_t folder);

    // Collectives (projects). Opens a collective file of that type and,
    // when load is set, its patchers with the arguments; the collective,
    // or null with the failure posted. Null: no collective can be opened.
    object *(*collective_open)(const char *name, int16_t path, uint32_t type, qlong load,
                               qlong argc, atom *argv);
    // A frozen device's collective made from a copy of its bytes: the
    // collective, held once for the caller (who releases it with
    // "fclose"), its volume and its main file's text (sysmem_newptr, the
    // caller frees it), or null. Null: a frozen device cannot be opened.
    object *(*collective_fromdevice)(const char *name, const char *data, qlong size,
                                     int16_t *volume, char **text, qlong *length);
    // An external object stored in the collective of a volume (a
    // positive path id), rebuilt on disk and loaded: the loader's answer,
    // or -1 when the volume is no open collective's or holds no such
    // external. Null: externals are never found in a collective.
    qerr (*collective_extload)(const char *filename, const char *classname, int16_t volume);
    // Projects and archives (projects), lessons (docs). Null: such a file
    // cannot be opened, and saying so is all the loader does.
    object *(*project_load)(const char *name, int16_t path);
    object *(*project_unpack)(const char *name, int16_t path);
    qlong (*packages_unpack)(const char *name, int16_t path, qlong replace, qlong mark);
    // A lesson file read and, with show set, its lesson shown: 1 when the
    // file was a lesson, else 0 (the opener said why).
    qlong (*lesson_open)(const char *name, int16_t path, qlong show);

    // The patcher of the console window, which the caller has just shown
    // (dataview). Null: there is no console patcher to show a message in.
    object *(*console_patcher)();

    // The objects that take a document no opener takes (objects): 1 when
    // one took it. Null: nobody takes such a document.
    qlong (*opened_load)(const char *name, int16_t path, uint32_t type);
};

LoadingHooks &loading_hooks();

} // namespace qor
