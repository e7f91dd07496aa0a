/*
** docs/lessons/lesson_topics.cpp
** The topic index: every topic a living lesson names, with the lessons
** that name it, once per naming. A freed lesson leaves it, and a topic no
** lesson names any more goes with it.
*/
#include "docs/lessons/lesson.h"

#include "qor/atom.h"
#include "qor/stringobj.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct ByName {
    bool operator()(const symbol *a, const symbol *b) const { return std::strcmp(a->name, b->name) < 0; }
};

// Main thread only, like every lesson.
std::map<symbol *, std::vector<_lesson *>, ByName> s_lesson_topics;

// A topic is a name: a symbol, or a string of the file interned.
symbol *topic_of(const atom &a) {
    if (atom_gettype(&a) == ATOM_SYM)
        return atom_getsym(&a);
    if (atom_gettype(&a) != ATOM_OBJ || !atom_getobj(&a))
        return nullptr;
    auto *o = static_cast<object *>(atom_getobj(&a));
    if (object_classname(o) != gensym("string"))
        return nullptr;
    const char *text = string_getptr(reinterpret_cast<stringobj *>(o));
    return text ? gensym(text) : nullptr;
}

} // namespace

extern "C" {

void lesson_addtopics(_lesson *x, qlong count, atom *topics) {
    if (!x || count <= 0 || !topics)
        return;
    for (qlong i = 0; i < count; ++i) {
        symbol *topic = topic_of(topics[i]);
        if (topic && topic->name[0])
            s_lesson_topics[topic].push_back(x);
    }
}

void lesson_gettopics(qlong *count, symbol ***topics) {
    if (!count || !topics)
        return;
    *count = 0;
    *topics = nullptr;
    if (s_lesson_topics.empty())
        return;
    auto **out = static_cast<symbol **>(sysmem_newptr(qlong(s_lesson_topics.size() * sizeof(symbol *))));
    if (!out)
        return;
    qlong n = 0;
    for (const auto &entry : s_lesson_topics)
        out[n++] = entry.first;
    *count = n;
    *topics = out;
}

qlong lesson_hastopic(_lesson *x, symbol *topic) {
    if (!x || !topic)
        return 0;
    auto found = s_lesson_topics.find(topic);
    if (found == s_lesson_topics.end())
        return 0;
    return std::find(found->second.begin(), found->second.end(), x) != found->second.end() ? 1 : 0;
}

} // extern "C"

namespace qor {

void lesson_forgettopics(_lesson *x) {
    for (auto it = s_lesson_topics.begin(); it != s_lesson_topics.end();) {
        auto &lessons = it->second;
        lessons.erase(std::remove(lessons.begin(), lessons.end(), x), lessons.end());
        it = lessons.empty() ? s_lesson_topics.erase(it) : std::next(it);
    }
}

} // namespace qor
