/*
** patcherview/text/completion_protocol.h
** What the completion pop-up asks a box's completion object, and the
** records of its argument and attribute tables. Every array and text an
** answer hands over is the pop-up's to free: arrays and texts with
** sysmem_freeptr, the history table with object_free, an icon surface
** with jgraphics_surface_destroy. Counts are qlong, as the box layer's
** other counts; texts are UTF-8.
*/
#pragma once

#include "boxes/objectbox/jnewobj_completion.h"
#include "qor/types.h"

struct _jsurface;

namespace qor {

// The argument and attribute records (CompletionArgument,
// CompletionAttribute) are the object box's, the provider every box
// class's completion follows.
// Free a table an answer handed over, with its texts.
void completion_free_arguments(CompletionArgument *table, qlong count);
void completion_free_attributes(CompletionAttribute *table, qlong count);

/* The messages, each an A_CANT method of the completion object:
   "tokenmode" (const char *text, qlong caret, char **after_spaces) -> mode
       0 class name, 1 arguments, 2 attributes;
   "autocompletion_query" (const char *word, qlong mode, qlong *count,
       symbol ***names, symbol ***roles, hashtab **history);
   "getnametextandicon" (symbol *name, symbol *role, char **digest,
       struct _jsurface **icon);
   "getargumentinfo" (symbol *classname, qlong *count, CompletionArgument **);
   "getattributeinfo" (symbol *classname, qlong *count, CompletionAttribute **);
   "replacenametext" (symbol *name, const char *text, qlong caret,
       char **newtext, qlong *selstart, qlong *selend);
   "getdescription" (symbol *name, symbol *role, char **text). */

} // namespace qor
