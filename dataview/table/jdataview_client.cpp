/*
** dataview/table/jdataview_client.cpp
** The messages between the data view and its client: what a cell shows,
** edits, clicks, focus, clues and sizing. Without a client nothing is
** sent and outputs keep their initial values.
*/
#include "dataview/table/jdataview_internal.h"
#include "files/charsets/charset_utf8.h"
#include "styles/fontpanel/fontpanel.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/colors.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "windows/clue/clue_window.h"

#include <cstring>
#include <vector>

namespace {

// Interns the name, so a selector is the same symbol pointer here and in the client's method
// table.
symbol *sym(const char *name) { return gensym(name); }

// A client's method called with its exact argument list.
template <class F> F direct(method m) {
    // The step through void (*)() is only a carrier and is never called. F has to match the
    // method's real signature in argument order, argument types and result, because a call through
    // any other function type is undefined.
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(m));
}

// Widens an integer to a pointer-sized argument for the untyped object_method calls. The pointer
// is never an address: a maxlen of 512 travels as the bit value 512.
void *word(qlong n) { return reinterpret_cast<void *>(n); }

// The common precondition of the cell messages. A zero row reference counts as "no row", so a
// client cannot use 0 to identify a real one. Whether the client implements the message is not
// tested here; callers that care use has().
bool asks(t_jdataview *dv, symbol *colname, t_rowref row) {
    return dv && dv->client && colname && row;
}

// Used where a missing method must lead to a different result, such as a default colour or -1,
// rather than to an unanswered message.
bool has(t_jdataview *dv, const char *name) {
    return dv && dv->client && my_object_getmethod(dv->client, sym(name));
}

// A non-null result proves that dv is non-null as well, which is why callers test only the column
// before they read dv->client.
t_jcolumn *column(t_jdataview *dv, symbol *colname) {
    return dv ? jdataview_getnamedcolumn(dv, colname) : nullptr;
}

// A typed message of the client, sent only when it has the method.
void *tell_if_present(t_jdataview *dv, const char *name, void *a = nullptr, void *b = nullptr) {
    // A null result is ambiguous, as it means either that the method is missing or that the client
    // answered zero. The notifications below therefore ignore it.
    if (!has(dv, name))
        return nullptr;
    return object_method(dv->client, sym(name), a, b);
}

} // namespace

extern "C" {

// Returns 0 once the client has been asked, even if it wrote nothing, and -1 when the question
// could not be put. Callers that need to know whether there is text must also look at the first
// byte.
qlong jdataview_getcelltext(t_jdataview *dv, symbol *colname, t_rowref row, char *text,
                            qlong maxlen) {
    // Terminated before the checks, so that a refused call or a silent client leaves an empty
    // string instead of the buffer's old bytes.
    if (text && maxlen > 0)
        text[0] = 0;
    if (!asks(dv, colname, row) || !text || maxlen <= 0)
        return -1;
    object_method(dv->client, sym("getcelltext"), colname, row, text, word(maxlen));
    // A client that fills the buffer by bytes can stop in the middle of a multi-byte character.
    // The trim gets the same capacity the client was given.
    qor::utf8_end_at_whole_character(text, size_t(maxlen));
    return 0;
}

// Unlike getcelltext, a client without the method gives -1, which lets the caller tell "length
// unknown" from a real length of 0.
qlong jdataview_getcelltextlength(t_jdataview *dv, symbol *colname, t_rowref row, qlong *length) {
    if (length)
        *length = 0;
    if (!asks(dv, colname, row) || !length || !has(dv, "getcelltextlength"))
        return -1;
    object_method(dv->client, sym("getcelltextlength"), colname, row, length);
    return 0;
}

// The client fills the caller's own array. *argc is not reset, so the client sees the value the
// caller put there, and it stays if the client writes nothing.
qlong jdataview_getcellvalue(t_jdataview *dv, symbol *colname, t_rowref row, qlong *argc,
                             atom *argv) {
    if (!asks(dv, colname, row) || !argc || !argv)
        return -1;
    object_method(dv->client, sym("getcellvalue"), colname, row, argc, argv);
    return 0;
}

// The outputs are forwarded as received and not cleared, so a result of 0 says only that the
// message was sent. The caller sets *count beforehand.
qlong jdataview_getcellunitsyms(t_jdataview *dv, symbol *colname, t_rowref row, qlong *count,
                                atom **syms) {
    if (!asks(dv, colname, row))
        return -1;
    object_method(dv->client, sym("getcellunitsyms"), colname, row, count, syms);
    return 0;
}

qlong jdataview_getcellmenu(t_jdataview *dv, symbol *colname, t_rowref row, qlong *argc, atom *argv,
                            char **enabled, qlong *current) {
    if (!asks(dv, colname, row))
        return -1;
    object_method(dv->client, sym("getcellmenu"), colname, row, argc, argv, enabled, current);
    return 0;
}

// The result is the client's own answer, not the 0 or -1 status of the text queries. Here 0 also
// covers the case where nobody was asked.
qlong jdataview_getcellicon(t_jdataview *dv, symbol *colname, t_rowref row, t_jsurface **icon) {
    if (!asks(dv, colname, row))
        return 0;
    return reinterpret_cast<qlong>(
        object_method(dv->client, sym("getcellicon"), colname, row, icon));
}

qlong jdataview_getcelltooltip(t_jdataview *dv, symbol *colname, t_rowref row, qrect *cellrect,
                               char *text, qlong maxlen) {
    if (text && maxlen > 0)
        text[0] = 0;
    if (!asks(dv, colname, row) || !text || maxlen <= 0)
        return -1;
    object_method(dv->client, sym("getcelltooltip"), colname, row, cellrect, text, word(maxlen));
    qor::utf8_end_at_whole_character(text, size_t(maxlen));
    return 0;
}

// Answers 0 whether or not the client was asked, so the outputs are the only sign of an answer and
// need their starting values from the caller.
qlong jdataview_getcellfiletypes(t_jdataview *dv, symbol *colname, t_rowref row, qlong *count,
                                 uint32_t **types, char *mustfree) {
    if (asks(dv, colname, row))
        object_method(dv->client, sym("getcellfiletypes"), colname, row, count, types, mustfree);
    return 0;
}

symbol *jdataview_getcellfilterval(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (!asks(dv, colname, row))
        return nullptr;
    return static_cast<symbol *>(object_method(dv->client, sym("getcellfilterval"), colname, row));
}

// The buffer's size travels with it: the client writes at most size - 1
// bytes and the NUL.
qlong jdataview_getcelldescription(t_jdataview *dv, symbol *colname, t_rowref row, char *text,
                                   qlong size) {
    // The result is 0 on every path. Failure shows as an empty string, which is why the buffer is
    // terminated before the client is considered.
    if (!text || size <= 0)
        return 0;
    text[0] = 0;
    if (asks(dv, colname, row))
        object_method(dv->client, sym("getcelldescription"), colname, row, text, word(size));
    qor::utf8_end_at_whole_character(text, size_t(size));
    return 0;
}

// Cells are editable by default: 1 comes back without a client, column name, row or method. Only a
// client that implements the message can answer 0.
qlong jdataview_getcelleditable(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (!asks(dv, colname, row))
        return 1;
    method m = object_method_direct_getmethod(dv->client, sym("getcelleditable"));
    // The method is called on the receiver found by this lookup, which is not assumed to be
    // dv->client itself.
    void *receiver = object_method_direct_getobject(dv->client, sym("getcelleditable"));
    if (!m || !my_object_getmethod(dv->client, sym("getcelleditable")))
        return 1;
    using Editable = qlong (*)(void *, symbol *, t_rowref);
    return direct<Editable>(m)(receiver, colname, row);
}

// There is no fallback colour, so without a client *color keeps what the caller stored in it.
void jdataview_getcellcolor(t_jdataview *dv, symbol *colname, t_rowref row, qlong odd,
                            jrgba *color) {
    if (dv && dv->client)
        object_method(dv->client, sym("getcellcolor"), colname, row, word(odd), color);
}

// Answers for the client as a whole, not for a single cell: it tests for the method without
// calling it.
qlong jdataview_colorbycell(t_jdataview *dv) { return has(dv, "getcellcolor") ? 1 : 0; }

void jdataview_getrowcolor(t_jdataview *dv, t_rowref row, qlong odd, jrgba *color) {
    if (!dv || !color)
        return;
    // A client with the method takes over completely and the stored pair is not consulted.
    // Otherwise any nonzero odd picks rowcolor1 and 0 picks rowcolor2.
    if (has(dv, "getrowcolor"))
        object_method(dv->client, sym("getrowcolor"), row, word(odd), color);
    else
        *color = odd ? dv->rowcolor1 : dv->rowcolor2;
}

// The indent is the column's spacing times the level the client reports: a spacing of 12 at level
// 2 gives 24. With a spacing of 0 the product could only be 0, so the client is not asked.
double jdataview_getcellindent(t_jdataview *dv, symbol *colname, t_rowref row) {
    t_jcolumn *c = column(dv, colname);
    if (!c || c->indentspacing == 0 || !dv->client)
        return 0;
    const auto level =
        reinterpret_cast<qlong>(object_method(dv->client, sym("getcellindentlevel"), colname, row));
    return c->indentspacing * static_cast<double>(level);
}

object *jdataview_getrowobject(t_jdataview *dv, t_rowref row) {
    if (!dv || !dv->client)
        return nullptr;
    return static_cast<object *>(object_method(dv->client, sym("getrowobject"), row));
}

// A null column or row drops the notification, so a client that receives it can rely on both.
void jdataview_selected(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (colname && row)
        tell_if_present(dv, "selected", colname, row);
}

void jdataview_unselected(t_jdataview *dv) { tell_if_present(dv, "unselected"); }

void jdataview_selectedrow(t_jdataview *dv, t_rowref row) {
    if (row)
        tell_if_present(dv, "selectedrow", row);
}

void jdataview_doubleclick(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (colname && row)
        tell_if_present(dv, "doubleclick", colname, row);
}

void jdataview_contextualclick(t_jdataview *dv, symbol *colname, t_rowref row) {
    if (colname && row)
        tell_if_present(dv, "contextualclick", colname, row);
}

void jdataview_focusgained(t_jdataview *dv, object *view) {
    if (dv && dv->client)
        object_method(dv->client, sym("focusgained"), view);
}

void jdataview_focuslost(t_jdataview *dv, object *view) {
    if (dv && dv->client)
        object_method(dv->client, sym("focuslost"), view);
}

object *jdataview_getdragreceiver(t_jdataview *dv) {
    if (!dv || !dv->client)
        return nullptr;
    return static_cast<object *>(object_method(dv->client, sym("dragreceiver")));
}

// Asks whether the client wants the pass that jdataview_paintoverchildren sends. That function
// does not repeat the question, so the caller has to honour the answer.
qlong jdataview_getpaintoverchildren(t_jdataview *dv) {
    if (!dv || !dv->client)
        return 0;
    return reinterpret_cast<qlong>(object_method(dv->client, sym("haspaintoverchildren")));
}

void jdataview_paintoverchildren(t_jdataview *dv, void *target) {
    if (dv && dv->client)
        object_method(dv->client, sym("performpaintoverchildren"), target);
}

void jdataview_entermodalstate(t_jdataview *dv, qlong modal) {
    // The attribute is set as a char, so the flag is reduced to 0 or 1 first. A modal value of 256
    // narrowed to one byte would otherwise turn into 0.
    if (dv && dv->client)
        object_attr_setchar(dv->client, sym("modal"), modal ? 1 : 0);
}

// The message is the column's valuemsg, not a fixed name. A column without one cannot be changed
// this way and answers 0, which is also a possible answer of the client.
qlong jdataview_setcellvalue(t_jdataview *dv, symbol *colname, t_rowref row, qlong argc,
                             atom *argv) {
    t_jcolumn *c = column(dv, colname);
    if (!c || !c->valuemsg || !row || !dv->client)
        return 0;
    return reinterpret_cast<qlong>(
        object_method(dv->client, c->valuemsg, colname, row, word(argc), argv));
}

// Pairs with jdataview_endcellchange. Both need a name that still resolves to a column, since an
// unknown one returns before the flag is touched.
void jdataview_begincellchange(t_jdataview *dv, symbol *colname, t_rowref row) {
    t_jcolumn *c = column(dv, colname);
    if (!c)
        return;
    if (c->beginchangemsg && dv->client && row)
        object_method(dv->client, c->beginchangemsg, colname, row);
    // Set after the client's message and even when no message was sent, because the flag describes
    // the data view and not the client. It is a flag and not a count, so one end closes any number
    // of begins.
    dv->cellchangeinprogress = 1;
}

void jdataview_endcellchange(t_jdataview *dv, symbol *colname, t_rowref row) {
    t_jcolumn *c = column(dv, colname);
    if (!c)
        return;
    // Cleared before the message, so while the client handles the end of the change the data view
    // no longer counts as being in one.
    dv->cellchangeinprogress = 0;
    if (c->endchangemsg && dv->client && row)
        object_method(dv->client, c->endchangemsg, colname, row);
}

qlong jdataview_getcellcomponent(t_jdataview *dv, symbol *colname, t_rowref row, qlong *options,
                                 symbol **label) {
    t_jcolumn *c = column(dv, colname);
    if (!c)
        return 0;
    qlong kind = 0;
    // A column without a per-row message has one fixed kind for all its cells, and then options
    // and label are left untouched. With a per-row message, kind stays 0 unless the client writes
    // it.
    if (!c->rowcomponentmsg)
        return c->componentkind;
    if (dv->client && row)
        object_method(dv->client, c->rowcomponentmsg, colname, row, &kind, options, label);
    return kind;
}

void jdataview_getcelltextcolor(t_jdataview *dv, symbol *colname, t_rowref row, jrgba *color) {
    if (!color)
        return;
    // The colour is built in layers, each able to replace the one before: opaque black, the
    // theme's text colour, then the client's choice if the column names a message the client has.
    jrgba_set(color, 0, 0, 0, 1);
    jcolor_getcolor(sym("qorwindow_posttext"), color, nullptr);
    t_jcolumn *c = column(dv, colname);
    if (c && c->textcolormsg && dv->client && my_object_getmethod(dv->client, c->textcolormsg))
        object_method(dv->client, c->textcolormsg, colname, row, color);
}

// Zero is the default for both outputs and stands unless the column names a style message that the
// client implements.
void jdataview_getcelltextstyle(t_jdataview *dv, symbol *colname, t_rowref row, qlong *style,
                                qlong *align) {
    if (style)
        *style = 0;
    if (align)
        *align = 0;
    t_jcolumn *c = column(dv, colname);
    if (c && c->textstylemsg && dv->client && my_object_getmethod(dv->client, c->textstylemsg))
        object_method(dv->client, c->textstylemsg, colname, row, style, align);
}

// x and y are doubles, which common calling conventions pass in other registers than pointers, so
// the click goes through a typed call. The row is not tested and may reach the client as null.
void jdataview_cellclick(t_jdataview *dv, symbol *colname, t_rowref row, double x, double y) {
    t_jcolumn *c = column(dv, colname);
    if (!c || !c->clickmsg || !dv->client)
        return;
    method m = object_method_direct_getmethod(dv->client, c->clickmsg);
    void *receiver = object_method_direct_getobject(dv->client, c->clickmsg);
    if (m)
        direct<void (*)(void *, symbol *, t_rowref, double, double)>(m)(receiver, colname, row, x,
                                                                        y);
}

void jdataview_clientpaintcell(t_jdataview *dv, symbol *msg, object *view, symbol *colname,
                               t_rowref row, double width, double height, qlong selected,
                               qlong rowindex) {
    if (!asks(dv, colname, row) || !msg)
        return;
    method m = object_method_direct_getmethod(dv->client, msg);
    void *receiver = object_method_direct_getobject(dv->client, msg);
    using Paint = void (*)(void *, object *, symbol *, t_rowref, qlong, qlong, double, double);
    if (m)
        direct<Paint>(m)(receiver, view, colname, row, selected, rowindex, width, height);
}

// Both outputs start as null, so a caller can test them whatever the client did.
void jdataview_getcolumnheaderclue(t_jdataview *dv, t_jcolumn *c, char **title, char **text) {
    if (title)
        *title = nullptr;
    if (text)
        *text = nullptr;
    if (!dv || !dv->client || !dv->columnheadercluemsg || !c)
        return;
    char ismessage = 0;
    // The client receives the column itself, not its name, and null in the second place, where a
    // cell clue carries the row.
    object_method(dv->client, dv->columnheadercluemsg, c, nullptr, title, text, &ismessage);
    // A named clue message: the pair names the clue table's class and item.
    if (ismessage && title && text && *title && *text) {
        const char *headline = nullptr, *hint = nullptr;
        jclue_getmessage(*title, *text, &headline, &hint);
        // Both strings must be found before either is replaced, so title and text never mix a name
        // with a looked-up string. The replacements are const underneath and must not be written
        // to.
        if (headline && hint) {
            *title = const_cast<char *>(headline);
            *text = const_cast<char *>(hint);
        }
    }
}

// Only the pointer changes. A find cache already built from another column stays in use until
// jdataview_keynavigate gets the empty text.
void jdataview_setsearchcolumn(t_jdataview *dv, t_jcolumn *c) {
    if (dv)
        dv->searchcolumn = c;
}

void jdataview_setreturnkeycolumn(t_jdataview *dv, t_jcolumn *c) {
    if (dv)
        dv->returnkeycolumn = c;
}

t_jcolumn *jdataview_getreturnkeycolumn(t_jdataview *dv) {
    return dv ? dv->returnkeycolumn : nullptr;
}

// Answers 0 when neither direction follows the container. A box with its own containersizechange
// decides the result; otherwise the flagged outputs get the container's full size and the box
// itself is not resized.
qlong jdataview_containersize(t_jdataview *dv, object *box, double *newwidth, double *newheight,
                              double width, double height) {
    if (!dv || !box || (!dv->autosizeright && !dv->autosizebottom))
        return 0;
    if (my_object_getmethod(box, sym("containersizechange"))) {
        method m = object_method_direct_getmethod(box, sym("containersizechange"));
        void *receiver = object_method_direct_getobject(box, sym("containersizechange"));
        using Resize = qlong (*)(void *, double *, double *, qlong, qlong, double, double);
        if (m)
            return direct<Resize>(m)(receiver, newwidth, newheight, dv->autosizeright,
                                     dv->autosizebottom, width, height);
    }
    if (dv->autosizeright && newwidth)
        *newwidth = width;
    if (dv->autosizebottom && newheight)
        *newheight = height;
    return 1;
}

// Takes its arguments in the order jdataview_containersize uses for its direct call. It keeps the
// box's position and stretches the flagged sides to the container's edge: at x 30 in a container
// 400 wide, the width becomes 370. An unflagged side keeps its present size.
qlong jdataview_containersizechange(object *box, double *newwidth, double *newheight,
                                    qlong autoright, qlong autobottom, double width,
                                    double height) {
    if (!box)
        return 0;
    qrect r = {};
    jbox_get_patching_rect(box, &r);
    qsize size = {r.width, r.height};
    if (autoright) {
        size.width = width - r.x;
        if (newwidth)
            *newwidth = size.width;
    }
    if (autobottom) {
        size.height = height - r.y;
        if (newheight)
            *newheight = size.height;
    }
    jbox_set_patching_size(box, &size);
    return 1;
}

// The client names the objects whose font the panel edits, and the view
// that shows them (the inspector's only client answers a view, or
// nothing), which becomes the panel's client while they are its targets.
void jdataview_updatefontpanelforclient(t_jdataview *dv, qlong show) {
    if (!dv || !dv->client)
        return;
    qlong count = 0;
    atom *targets = nullptr;
    object *view = nullptr;
    object_method(dv->client, sym("getfonttarget"), &count, &targets, &view);
    if (count > 0 && targets) {
        std::vector<object *> objects;
        // Atoms that are not objects are skipped, and the panel gets the size of the filtered
        // list, not count: three atoms with one symbol among them give two targets.
        for (qlong i = 0; i < count; ++i)
            if (atom_gettype(targets + i) == ATOM_OBJ)
                objects.push_back(static_cast<object *>(atom_getobj(targets + i)));
        object *panel = fontpanel_getinstance();
        // The array belongs to the local vector and is gone after this block, so it is valid only
        // during the call.
        object_method(panel, sym("set"), qlong(objects.size()), objects.data(), view);
        if (show)
            object_method(panel, sym("show"));
    }
    // The client hands over the atom array, which must therefore be sysmem memory. It is released
    // even when count is 0 and the panel was not touched.
    sysmem_freeptr(targets);
}

void jdataview_cellenter(t_jdataview *dv, symbol *colname, t_rowref row, int, int) {
    t_jcolumn *c = column(dv, colname);
    if (!c || !dv->client || !row || !c->cellcluemsg)
        return;
    char *title = nullptr, *text = nullptr;
    char ismessage = 0, usertext = 0;
    object_method(dv->client, c->cellcluemsg, colname, row, &title, &text, &ismessage, &usertext);
    if (!title || !text)
        return;
    // ismessage decides first: title and text are then names to look up, and usertext plays no
    // part. Otherwise they are the wording itself.
    if (ismessage)
        jclue_writemessage(title, text);
    else
        jclue_writetext(usertext, title, text);
}

// Clears without asking whether cellenter wrote a clue, so it needs neither column nor client.
void jdataview_cellexit(t_jdataview *, symbol *, t_rowref, int, int) { jclue_clear(); }

void jdataview_cellmove(t_jdataview *, symbol *, t_rowref, int, int) {}

// Asks the same question as cellenter but shows nothing. Title and both flags are dropped, and
// *text keeps the caller's value when no message is sent.
void jdataview_getcellclue(t_jdataview *dv, symbol *colname, t_rowref row, char **text) {
    t_jcolumn *c = column(dv, colname);
    if (!c || !dv->client || !row || !c->cellcluemsg)
        return;
    char *title = nullptr;
    char ismessage = 0, usertext = 0;
    object_method(dv->client, c->cellcluemsg, colname, row, &title, text, &ismessage, &usertext);
}

} // extern "C"
