/*
** docs/hoverhelp/helpover.h
** Hover help "helpover": the pop-over the code-generating extension shows
** under an operator's box, a speech bubble with the operator's name as a
** link, its description and an info button, or the operator's help
** patcher when one exists. Its bubble is the box "helpoverui".
*/
#pragma once

#include "qor/jbox.h"
#include "qor/types.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct _helpover {
    object ob;
    object *patcher;     // the generated patcher, owned
    object *popoverview; // the view in the pop-over holder, or null
    object *box;         // the operator's box
    object *ownerview;   // the view showing that box
    symbol *operatorname;
    symbol *helpname;
    symbol *classnamespace;
    symbol *domain;
    object *markup;      // the box with the name and description
    object *button;      // the info button
    const char *description; // while the object is made
    // A free waits for the main queue's next pass; the queue may still
    // hold it after the helpover went another way (its box or patcher
    // freed), so it carries the serial it was queued for.
    uint64_t serial;
    char freepending; // a free is queued
    char freeing;     // being freed: nothing more is queued
};

struct _helpoverui {
    jbox b;
};

// The longest markup text the pop-over hands its markup box, terminator
// not counted.
constexpr size_t HELPOVER_MARKUP_MAX = 4095;

extern "C" {

// "helpover" with its bubble "helpoverui".
void helpover_initclass(void);
void helpoverui_initclass(void);
// The pop-over for an operator's box, or the operator's help patcher,
// opened, when one is found on the search path.
object *helpover_new(object *ownerview, symbol *name_space, object *box, symbol *operatorname,
                     const char *description);

} // extern "C"

namespace qor {

// The word an operator's help file is named with ("==" is "eq").
const char *helpover_filename_word(const char *operatorname);
// The text nodes of the description joined as plain text; -1 when it is
// not well-formed.
qerr helpover_strip_tags(const char *text, std::string &out);
// The markup of the pop-over: the name as a link, an empty line and the
// description, at most HELPOVER_MARKUP_MAX bytes and never cut inside a
// character or an entity.
std::string helpover_markup(const char *operatorname, const char *description);
// The pop-over's height for a description: (lines + 1) x line height + 32,
// at least two lines.
double helpover_height(const char *description);

} // namespace qor
