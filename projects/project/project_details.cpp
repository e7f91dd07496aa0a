/*
** projects/project/project_details.cpp
** The details pane of the project window, which describes the selected
** item in the markup box's text (escaped names, a link back to the item's
** parents), and the window's layout of view box, separator and pane.
*/
#include "projects/project/project_internal.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace qor::project {
namespace {

// The pane's text is limited, as its box keeps one buffer of that size.
constexpr size_t kDetailsChars = 4095;

// Through the pane's own escaping when there is a pane, so its text reads
// back as it was written; the same entities without one.
std::string escaped(ProjectRecord *x, const char *text) {
    // The string the box hands back through out is copied and then freed here. A box that leaves
    // out null falls through to the entity table below.
    if (x->detailtext) {
        char *out = nullptr;
        object_method(x->detailtext, gensym("escapedtext"), const_cast<char *>(text), &out);
        if (out) {
            std::string result = out;
            sysmem_freeptr(out);
            return result;
        }
    }
    std::string result;
    // Bytes are copied one at a time, which is fine for UTF-8: the four characters replaced are
    // ASCII and cannot occur inside a longer character.
    for (const char *p = text; *p; p++) {
        switch (*p) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += *p;
        }
    }
    return result;
}

std::string format(const char *pattern, const std::string &a, const std::string &b = "",
                   const std::string &c = "") {
    // The pattern is translated before use, so a translation must keep the same %s fields in the
    // same order. All three arguments are passed each time, and the ones a pattern has no field
    // for are ignored.
    const char *translated = str_tr(pattern);
    const int n = std::snprintf(nullptr, 0, translated, a.c_str(), b.c_str(), c.c_str());
    if (n <= 0)
        return "";
    // snprintf needs room for its terminator, so the buffer is one byte longer than the measured
    // text and is trimmed afterwards.
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), translated, a.c_str(), b.c_str(), c.c_str());
    out.resize(size_t(n));
    return out;
}

std::string path_line(ProjectRecord *x, DataSpec *d) {
    const std::string missing = str_tr("Path: <i><b>missing</b></i><br />");
    if (d->missing)
        return missing;
    char file[PATH_CHARS_MAX];
    int16_t folder = 0;
    // The item's own setting is kept apart, because the lookup gets the address of local and may
    // change it. The two are compared below.
    const char wished = d->local;
    qlong local = wished;
    char full[PATH_CHARS_MAX] = "";
    char portable[PATH_CHARS_MAX] = "";
    // An empty file name is passed to path_topathname, so the line shows the folder and not the
    // file. Any step that fails gives the same "missing" line.
    if (project_locate_dataspec(x, d, file, &folder, &local) != QERR_NONE || !folder ||
        folder == kDeviceFolder || path_topathname(folder, "", full) != QERR_NONE ||
        path_nameconform(full, portable, PATH_STYLE_SLASH, PATH_TYPE_INDEX) != QERR_NONE)
        return missing;
    int16_t where = 0;
    const char *place = !local ? "global"
                        : tree_holds(x, file, &where) && where == folder ? "project folder"
                                                                         : "project search path";
    const char *changed_note = "";
    // Only the truth of the two values counts. With wished 1 and local 0 the line reads "global"
    // and adds "[expected project-managed]".
    if ((local != 0) != (wished != 0))
        changed_note = local ? " [expected global]" : " [expected project-managed]";
    return format("Path: <i>%s</i> (%s)%s<br />", escaped(x, portable), str_tr(place),
                  str_tr(changed_note));
}

bool is_patcher_or_help(const DataSpec *d) {
    return d->kind == gensym("patcher") || d->kind == gensym("helpfile");
}

} // namespace

// Cut at the limit, never inside a character, an entity or a tag.
std::string details_cut(std::string text) {
    if (text.size() <= kDetailsChars)
        return text;
    // text[cut] is the first byte to go. If it continues a UTF-8 character, cut moves back to the
    // lead byte and the whole character is dropped: one starting at 4094 gives a cut of 4094.
    size_t cut = kDetailsChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        cut--;
    // The last entity begun before the cut is dropped when its semicolon lies at or past it. For
    // "&amp;" starting at 4093 the semicolon is at 4097, so cut becomes 4093. npos also compares
    // as past the cut.
    const size_t amp = text.rfind('&', cut - 1);
    if (amp != std::string::npos && text.find(';', amp) >= cut)
        cut = amp;
    const size_t lt = text.rfind('<', cut - 1);
    if (lt != std::string::npos && text.find('>', lt) >= cut)
        cut = lt;
    text.resize(cut);
    return text;
}

std::string details_text(ProjectRecord *x, DataSpec *d) {
    std::string text = format("<b>%s</b><br />", escaped(x, d->name->name));
    text += format("Kind: <i>%s</i><br />", d->kind ? d->kind->name : "file");
    text += path_line(x, d);
    if (d->parents && !d->parents->empty())
        text += format("<i>%s</i> dependency [<showparents>show parent(s)</showparents>]<br />",
                       str_tr(d->explicit_ ? "Explicit" : "Implicit"));
    // The negation carries its own leading space, so the sentence reads "Is opened" for a toplevel
    // item and "Is not opened" otherwise.
    if (is_patcher_or_help(d))
        text += format("Is%s opened on project load%s<br />", d->toplevel ? "" : str_tr(" <i>not</i>"),
                       d->patcher ? str_tr(" (currently open)") : "");
    return details_cut(text);
}

void project_setdetails(ProjectRecord *x, DataSpec *d, symbol *header) {
    object *box = x->detailtext;
    if (!box)
        return;
    // Cleared before anything is chosen, so a call with neither item nor header leaves the pane
    // empty. An item takes precedence over a header.
    object_attr_setsym(box, gensym("text"), gensym(""));
    std::string text;
    if (d)
        text = details_text(x, d);
    else if (header)
        text = details_cut(escaped(x, header->name));
    else
        return;
    object_method(box, gensym("prepend2"), const_cast<char *>(text.c_str()));
}

void project_resized(ProjectRecord *x) {
    if (!x->windowpatcher)
        return;
    object *view = x->watchedview;
    double r[4] = {x->rect[0], x->rect[1], x->rect[2], x->rect[3]};
    // A short answer may have overwritten part of r, so all four values are put back from the
    // stored rectangle.
    if (view && object_attr_getdouble_array(view, gensym("rect"), 4, r) < 4) {
        for (int i = 0; i < 4; i++)
            r[i] = x->rect[i];
    }
    for (int i = 0; i < 4; i++)
        x->rect[i] = r[i];
    const double w = r[2];
    const double h = r[3];
    auto place = [](object *box, double bx, double by, double bw, double bh) {
        if (!box)
            return;
        atom a[4];
        atom_setfloat(a, bx);
        atom_setfloat(a + 1, by);
        atom_setfloat(a + 2, bw);
        atom_setfloat(a + 3, bh);
        object_attr_setvalueof(box, gensym("patching_rect"), 4, a);
    };
    // With the pane shown and h at 400, the view box spans 1 to 281, the separator sits at 282 and
    // the pane starts at 283. Change these offsets together.
    place(x->viewbox, 0, 1, w, x->detailsvisible ? h - 120 : h);
    if (x->detailsvisible) {
        place(x->detailseparator, 0, h - 118, w + 1, 1);
        place(x->detailtext, 0, h - 117, w + 1, 119);
    }
    // Runs in both states. When the pane is hidden, both boxes keep the rectangles they last had.
    for (object *box : {x->detailseparator, x->detailtext})
        if (box)
            object_attr_setlong(box, gensym("hidden"), x->detailsvisible ? 0 : 1);
}

} // namespace qor::project
