/*
** docs/lessons/lesson_read.cpp
** The lesson file, read into its lesson. A JSON dictionary:
**
**   { "metadata": { "title": "<name>",             default: none (the file's name is shown)
**                   "estimated_time": <minutes>,    default 0
**                   "description": "<text>",        default ""
**                   "level": "intro" | "intermediate" | "advanced",   default intro
**                   "sequence": <n>,                default 0
**                   "topics": ["<topic>" …],        listed once per occurrence
**                   "id": "<id>",                   default ""
**                   "minwidth": <px>, "maxwidth": <px> },   default 0: no bound
**     "files":    { "start_patcher": "<file>", "end_patcher": "<file>",
**                   "movie": "<file>", "coverimage": "<file>",
**                   "html": "<content folder>", "htmlintro": "<page>" },
**     "steps":    [ { "start": <time>, "stop": <time>,   stop default: the next start, -1 last
**                     "description": "<text>", "comment": "<text>",
**                     "number": <n>,                      default: the position from 1
**                     "name": "<page>" } … ],             page lessons only
**     "remote":   { "url": "<text>", "coverurl": "<text>", "size": <n> } }   remote mode only
**
** A time is a number of milliseconds, or the text "minutes:seconds:hundredths"
** with missing parts 0. A value of the wrong type reads as its default (the
** empty symbol for the names of the title and the patchers). A step that is
** not a dictionary is passed over with an error naming the file, so the
** steps are exactly the dictionaries of "steps".
*/
#include "docs/lessons/lesson.h"

#include "qor/atom.h"
#include "qor/post.h"
#include "qor/stringobj.h"

#include <climits>
#include <cstdlib>

namespace {

symbol *sym(const char *name) { return gensym(name); }

bool get(dictionary *d, const char *key, atom *value) {
    return d && dictionary_getatom(d, sym(key), value) == QERR_NONE;
}

stringobj *as_string(const atom &a) {
    if (atom_gettype(&a) != ATOM_OBJ || !atom_getobj(&a))
        return nullptr;
    object *o = static_cast<object *>(atom_getobj(&a));
    return object_classname(o) == sym("string") ? reinterpret_cast<stringobj *>(o) : nullptr;
}

dictionary *as_dictionary(const atom &a) {
    if (atom_gettype(&a) != ATOM_OBJ || !atom_getobj(&a))
        return nullptr;
    object *o = static_cast<object *>(atom_getobj(&a));
    return object_classname(o) == sym("dictionary") ? reinterpret_cast<dictionary *>(o) : nullptr;
}

// A name: a symbol, or a string interned. Anything else is no name.
symbol *name_of(const atom &a) {
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a);
    if (stringobj *s = as_string(a))
        return sym(string_getptr(s) ? string_getptr(s) : "");
    return nullptr;
}

// The key's name; `absent` when there is none, `wrong` for another type.
symbol *name_or(dictionary *d, const char *key, symbol *absent, symbol *wrong) {
    atom a;
    if (!get(d, key, &a))
        return absent;
    symbol *s = name_of(a);
    return s ? s : wrong;
}

// Text pointing into the dictionary (or an interned name), "" otherwise.
const char *text_or_empty(dictionary *d, const char *key) {
    atom a;
    if (!get(d, key, &a))
        return "";
    if (atom_gettype(&a) == ATOM_SYM && atom_getsym(&a))
        return atom_getsym(&a)->name;
    if (stringobj *s = as_string(a))
        return string_getptr(s) ? string_getptr(s) : "";
    return "";
}

qlong long_or(dictionary *d, const char *key, qlong absent) {
    atom a;
    if (!get(d, key, &a))
        return absent;
    const qlong type = atom_gettype(&a);
    return type == ATOM_LONG || type == ATOM_FLOAT ? atom_getlong(&a) : 0;
}

qlong level_of(dictionary *d) {
    static const char *const words[] = {"intro", "intermediate", "advanced"};
    symbol *level = name_or(d, "level", nullptr, nullptr);
    for (qlong i = 0; level && i < 3; ++i)
        if (level == sym(words[i]))
            return i;
    return 0;
}

// One integer field as "%d" reads it: blanks, a sign, digits; false when
// there is none. Kept within an int, as the pattern's field is.
bool read_field(const char *&p, qlong *value) {
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char *q = p;
    bool negative = false;
    if (*q == '+' || *q == '-')
        negative = *q++ == '-';
    if (*q < '0' || *q > '9')
        return false;
    qlong v = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
        if (v < qlong(INT_MAX))
            v = v * 10 + (*q - '0');
    if (v > qlong(INT_MAX))
        v = INT_MAX;
    *value = negative ? -v : v;
    p = q;
    return true;
}

// "minutes:seconds:hundredths", parts missing at the end 0.
double time_of_text(const char *text) {
    qlong parts[3] = {0, 0, 0};
    const char *p = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != ':')
                break;
            ++p;
        }
        if (!read_field(p, parts + i))
            break;
    }
    return double(parts[0] * 60000 + parts[1] * 1000 + parts[2] * 10);
}

double time_of(const atom &a) {
    switch (atom_gettype(&a)) {
    case ATOM_LONG:
    case ATOM_FLOAT:
        return atom_getfloat(&a);
    case ATOM_SYM:
        return atom_getsym(&a) ? time_of_text(atom_getsym(&a)->name) : 0;
    default:
        if (stringobj *s = as_string(a))
            return string_getptr(s) ? time_of_text(string_getptr(s)) : 0;
        return 0;
    }
}

void read_metadata(_lesson *x, dictionary *m) {
    x->title = name_or(m, "title", nullptr, sym(""));
    x->estimatedtime = long_or(m, "estimated_time", 0);
    x->description = text_or_empty(m, "description");
    x->level = level_of(m);
    x->sequence = long_or(m, "sequence", 0);
    qlong count = 0;
    atom *topics = nullptr;
    if (dictionary_getatoms(m, sym("topics"), &count, &topics) == QERR_NONE && topics)
        lesson_addtopics(x, count, topics);
    x->id = name_or(m, "id", sym(""), sym(""));
    x->minwidth = long_or(m, "minwidth", 0);
    x->maxwidth = long_or(m, "maxwidth", 0);
}

void read_files(_lesson *x, dictionary *f) {
    x->startpatcher = name_or(f, "start_patcher", nullptr, sym(""));
    x->endpatcher = name_or(f, "end_patcher", nullptr, sym(""));
    x->movie = name_or(f, "movie", sym(""), sym(""));
    x->coverimage = name_or(f, "coverimage", nullptr, nullptr);
    x->html = name_or(f, "html", sym(""), sym(""));
    x->htmlintro = name_or(f, "htmlintro", sym(""), sym(""));
}

void read_remote(_lesson *x, dictionary *r) {
    x->url = text_or_empty(r, "url");
    x->coverurl = text_or_empty(r, "coverurl");
    x->size = long_or(r, "size", 0);
}

void read_step(_lesson *x, dictionary *s, dictionary *next, qlong index, _lessonstep *step) {
    atom a;
    step->start = get(s, "start", &a) ? time_of(a) : 0;
    if (get(s, "stop", &a))
        step->stop = time_of(a);
    else if (next)
        step->stop = get(next, "start", &a) ? time_of(a) : 0;
    else
        step->stop = -1;
    step->description = text_or_empty(s, "description");
    step->comment = text_or_empty(s, "comment");
    step->number = long_or(s, "number", index + 1);
    step->name = x->hasmovie ? sym("") : name_or(s, "name", sym(""), sym(""));
}

void read_steps(_lesson *x, dictionary *d) {
    qlong count = 0;
    atom *elements = nullptr;
    if (dictionary_getatoms(d, sym("steps"), &count, &elements) != QERR_NONE || !elements ||
        count <= 0)
        return;
    // The dictionaries among the elements, in order.
    dictionary **steps = static_cast<dictionary **>(std::calloc(size_t(count), sizeof(dictionary *)));
    if (!steps)
        return;
    qlong taken = 0;
    for (qlong i = 0; i < count; ++i) {
        if (dictionary *s = as_dictionary(elements[i]))
            steps[taken++] = s;
        else
            object_error(&x->ob, "lesson %s: step %ld is not a dictionary",
                         x->filename ? x->filename->name : "", long(i + 1));
    }
    if (taken > 0) {
        x->steps = static_cast<_lessonstep *>(std::calloc(size_t(taken), sizeof(_lessonstep)));
        if (x->steps) {
            x->stepcount = taken;
            for (qlong i = 0; i < taken; ++i)
                read_step(x, steps[i], i + 1 < taken ? steps[i + 1] : nullptr, i, x->steps + i);
        }
    }
    std::free(steps);
}

dictionary *entry_dictionary(dictionary *d, const char *key) {
    atom a;
    return get(d, key, &a) ? as_dictionary(a) : nullptr;
}

} // namespace

extern "C" {

double lesson_gettime(dictionary *d, symbol *key) {
    atom a;
    if (!d || !key || dictionary_getatom(d, key, &a) != QERR_NONE)
        return 0;
    return time_of(a);
}

void lesson_fromdictionary(_lesson *x, dictionary *d, qlong remote) {
    if (!x || !d)
        return;
    x->remote = remote ? 1 : 0;
    x->url = x->coverurl = nullptr;
    if (dictionary *m = entry_dictionary(d, "metadata"))
        read_metadata(x, m);
    if (remote) {
        if (dictionary *r = entry_dictionary(d, "remote"))
            read_remote(x, r);
        x->startpatcher = x->endpatcher = x->movie = x->coverimage = sym("");
        std::free(x->steps);
        x->steps = nullptr;
        x->stepcount = 0;
        x->hasmovie = 1;
        x->downloading = 0;
        return;
    }
    if (dictionary *f = entry_dictionary(d, "files"))
        read_files(x, f);
    x->hasmovie = x->movie && x->movie != sym("") ? 1 : 0;
    read_steps(x, d);
}

} // extern "C"
