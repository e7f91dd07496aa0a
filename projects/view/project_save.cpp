/*
** projects/view/project_save.cpp
** The owner of the save-by-name field while a project is duplicated: the
** field asks it for a name and a caption and tells it what was typed and
** when it went away; a return clones the project under the text.
*/
#include "projects/view/project_save.h"

#include "core/classes/class_record.h"
#include "windows/frame/patcher_frame_component.h"

#include "qor/attr.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/systime.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qor::projectsave {
namespace {

// Drives one round of duplicating a project under a typed name. projectsave_new makes the object
// and hands it to the frame, whose field then calls back through the messages that initclass
// registered: gettext offers the text from proposed_name, returnkey clones the project,
// disappeartime stamps the closing time, and cleanup resets the command and frees the object. The
// closing time and the name buffer are static, so they are shared by all these objects and outlive
// them. The window, command and project pointers are borrowed and never freed here.
struct ProjectSave {
    object ob;
    object *window;
    symbol *command;
    object *project;
};

qorclass *s_class = nullptr;
// When a field last went away, shared by every owner: a click that ended
// one field must not open the next.
uint32_t s_disappeared = 0;
char s_disappeared_known = 0;
// The proposed name, shared by every owner.
char s_name[256];

constexpr uint32_t kQuietMs = 1000;
constexpr qlong kMostCandidates = 100000;

// At most 255 bytes, never inside a character.
void copy_cut(char *out, const std::string &text) {
    // Byte n is the first one left out; while it continues a UTF-8 character, the cut moves back
    // to that character's start. With 256 bytes whose last two form one character, n goes from 255
    // to 254 and the whole character is dropped.
    size_t n = std::min<size_t>(text.size(), sizeof s_name - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        n--;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

int16_t default_folder(object *project) {
    return int16_t(reinterpret_cast<intptr_t>(object_method(project, gensym("getdefaultpath"))));
}

void gettext(ProjectSave *x, const char **out) {
    if (out)
        *out = proposed_name(x->project);
}
void getcmd(ProjectSave *x, symbol **out) {
    if (out)
        *out = x->command;
}
void getcount(ProjectSave *, qlong *out) {
    if (out)
        *out = 1;
}

void returnkey(ProjectSave *x, const char *text) {
    if (!x->project || !text)
        return;
    const int16_t folder = default_folder(x->project);
    object *clone = static_cast<object *>(
        object_method(x->project, gensym("clone"), gensym(text), reinterpret_cast<void *>(intptr_t(folder))));
    // Nothing here keeps the clone, so the returned object is released at once.
    if (clone)
        object_free(clone);
}

void nothing(ProjectSave *) {}
const char *success(ProjectSave *) { return str_tr("Project Duplicated!"); }
const char *description(ProjectSave *) { return str_tr("Duplicate Project"); }

void disappeartime(ProjectSave *, qlong ms) {
    s_disappeared = uint32_t(ms);
    s_disappeared_known = 1;
}

void cleanup(ProjectSave *x) {
    if (x->command)
        jmenu_command_setstate(x->command, 0);
    if (x->window)
        object_method(x->window, gensym("commandupdate"));
    // The object frees itself here, so the field must not send it anything after cleanup.
    object_free(x);
}

void *projectsave_alloc() { return object_alloc(s_class); }

} // namespace

const char *proposed_name(object *project) {
    s_name[0] = 0;
    if (!project)
        return s_name;
    symbol *name = object_attr_getsym(project, gensym("name"));
    const int16_t folder = default_folder(project);
    const std::string base = std::string(name ? name->name : "") + " Copy";
    // Without a folder the first candidate is taken unchecked. If Song Copy and Song Copy 1 exist,
    // n = 2 yields Song Copy 2; if all candidates are taken, the last one tried stands. The result
    // lives in the static buffer until the next call.
    for (qlong n = 0; n < kMostCandidates; n++) {
        char suffix[32] = "";
        if (n > 0)
            std::snprintf(suffix, sizeof suffix, " %ld", long(n));
        copy_cut(s_name, base + suffix);
        if (!folder || !path_exists(folder, s_name))
            break;
    }
    return s_name;
}

object *projectsave_new(object *window, juce::Component *frame, symbol *command,
                        object *project) {
    initclass();
    // The flag is needed because a stamp of 0 would look recent while the clock is still under
    // 1,000: at 400 ms, 400 - 0 would refuse the first field. After a stamp of 5000, a call at
    // 5600 is refused and one at 6000 goes through.
    if (s_disappeared_known && systime_ms() - s_disappeared < kQuietMs)
        return nullptr;
    auto *x = static_cast<ProjectSave *>(projectsave_alloc());
    if (!x)
        return nullptr;
    x->window = window;
    x->command = command;
    x->project = project;
    if (auto *f = dynamic_cast<PatcherFrameComponent *>(frame))
        f->showSaveByName(&x->ob);
    return &x->ob;
}

void initclass() {
    if (s_class)
        return;
    qorclass *c = class_new("projectsave", as_method(projectsave_alloc), nullptr,
                            sizeof(ProjectSave), nullptr, 0);
    if (!c)
        return;
    const struct {
        const char *name;
        method fn;
    } messages[] = {
        {"gettext", as_method(gettext)},
        {"getcmd", as_method(getcmd)},
        {"getcount", as_method(getcount)},
        {"savebynamereturnkey", as_method(returnkey)},
        {"savebynamefocuslost", as_method(nothing)},
        {"editclicked", as_method(nothing)},
        {"notify", as_method(nothing)},
        {"savebynamesuccessstring", as_method(success)},
        {"savebynamedescriptionstring", as_method(description)},
        {"disappeartime", as_method(disappeartime)},
    };
    for (const auto &m : messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    class_addmethod(c, as_method(cleanup), "cleanup", 0);
    class_register(gensym("nobox"), c);
    // Set last, so a failed class_new leaves it null and the next call tries again.
    s_class = c;
}

} // namespace qor::projectsave
