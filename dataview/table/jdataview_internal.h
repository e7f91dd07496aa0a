/*
** dataview/table/jdataview_internal.h
** The data view's records, the functions the table component and cells
** reach that plug-ins do not, and the interface through which the model
** talks to its components (one per patcher view).
**
** A component holds its data view weakly: when the data view is freed
** every component is told forgetDataView() (and "wantfree" during a cell
** change) and must not call the data view afterwards.
*/
#pragma once

#include "core/utilities/c_edge.h"
#include "dataview/table/indexmap.h"
#include "qor/jdataview.h"
#include "qor/linklist.h"
#include "qor/qelem.h"

#include <algorithm>
#include <vector>

struct _jdataview_section {
    symbol *name;
    char open;
    char headervisible;
    indexmap *rows;
    void *data;
    t_jsurface *icon;
};

/* The data of the cell notifications. */
struct _celldesc {
    qlong row;    /* index in its section; -1 for a whole column */
    qlong column; /* column id; -1 for a whole row */
    t_jdataview_section *section;
    qlong enabled; /* "rowenabled" and "cellenabled" only */
};
typedef struct _celldesc t_celldesc;

struct _jdv_notifier {
    t_jdataview *dataview;
    symbol *name;
    void *data;
};

struct jcolumn {
    object ob;
    symbol *name;
    t_jdataview *dataview;
    int32_t id;
    qlong width, maxwidth, minwidth;
    char autosize;
    symbol *label;
    symbol *customsort;
    char overridesort;
    symbol *custompaint;
    symbol *valuemsg, *beginchangemsg, *endchangemsg;
    symbol *rowcomponentmsg;
    char sortable;
    qlong initiallysorted;
    qlong sortdirection;
    qlong componentkind;
    char hideable, hidden, numeric, draggable, showinfobutton;
    void *reference;
    double indentspacing;
    symbol *insertbefore;
    symbol *cellcluemsg, *textcolormsg, *textstylemsg;
    symbol *clickmsg;
};

namespace qor {
class DataViewTarget;
}

struct _jdataview {
    object ob;
    std::vector<qor::DataViewTarget *> *components;
    object *client;
    hashtab *columnsbyname;
    hashtab *columnsbyid;
    linklist *columns;
    qlong columncount;
    double rowheight;
    jrgba rowcolor1, rowcolor2, selectcolor, bordercolor;
    char bordercolorset;
    char canselectmultiple, cancopy, canpaste;
    qlong inset;
    char autosizeright, autosizebottom;
    char dragenabled;
    symbol *fontname;
    double fontsize;
    symbol *columnheadercluemsg;
    char autosizerightcolumn;
    char customselectcolor;
    qelem *redraw;
    double columnheaderheight;
    char drawgrid;
    qlong rowinsettop, rowinsetbottom;
    qlong borderthickness;
    char keyfocusable;
    char enabledeletekey;
    char usegradient;
    char cellchangeinprogress;
    char horizscrollshown, vertscrollshown;
    char scrollbarsset;
    char overridefocus;
    char usesystemfont;
    t_jcolumn *searchcolumn;
    t_jcolumn *returnkeycolumn;
    linklist *navcache;
    char usecharheightfont;
    linklist *sections;
    char paintcellseparator;
    t_jcolumn *pendingsortcolumn;
    char headersolidcolor;
    jrgba headerbgcolor, headertextcolor;
    void *context;
    char drawheadertopline, drawheaderbottomline;
    jrgba headerlinecolor;
    char showcolumnheadercaptions;
    jrgba defaulttextcolor; // "qorwindow_posttext" when made
};

namespace qor {

/* Links the table's colours to the theme's inspector colours, as the
   program's own windows show their tables: the selected row, the two row
   colours, and the header's text, background and line. */
void jdataview_link_inspector_colours(t_jdataview *dv);

/* What the model asks of a component. The table component of the list
   boxes implements it; tests implement it with a recording double. Rows
   cross as (section, row reference); a selection lies within one
   section. Scrolling and editor queries default to "nothing there". */
class DataViewTarget {
public:
    explicit DataViewTarget(t_jdataview *dv) : dataView_(dv) {}
    virtual ~DataViewTarget() = default;
    DataViewTarget(const DataViewTarget &) = delete;
    DataViewTarget &operator=(const DataViewTarget &) = delete;

    virtual void handleNotification(t_jdataview *dv, symbol *name, void *data) = 0;
    /* The patcher view it was made for. */
    virtual object *patcherView() const = 0;

    virtual void patchervis(object *view) = 0;
    virtual void patcherinvis(object *view) { (void)view; }
    virtual void obscuring() {}
    virtual void repaint() {}

    /* Selected rows in shown order; empty when none. */
    virtual std::vector<t_rowref> selectedRows() const = 0;
    virtual void selectRow(t_jdataview_section *section, t_rowref row, bool deselectOthers) = 0;
    virtual void deselectAll() = 0;
    /* The section's rows as shown: the model's order unless overridden. */
    virtual std::vector<t_rowref> shownRows(t_jdataview_section *section) const;

    /* Header: the column id at a shown position (hidden ones counted),
       -1 past the end; position among shown columns; width as shown. */
    virtual qlong headerColumnId(qlong n) const {
        (void)n;
        return -1;
    }
    virtual qlong headerColumnCount() const { return 0; }
    virtual qlong visibleIndexOf(qlong columnid) const {
        (void)columnid;
        return -1;
    }
    virtual qlong shownWidth(t_jcolumn *column) const;
    virtual qlong sortColumnId() const { return 0; }

    virtual bool scrollValues(bool vertical, double values[4]) const {
        (void)vertical;
        (void)values;
        return false;
    }
    virtual void setScrollValues(bool vertical, double start, double size) {
        (void)vertical;
        (void)start;
        (void)size;
    }
    virtual void setScrollBarsVisible(bool vertical, bool horizontal) {
        (void)vertical;
        (void)horizontal;
    }
    virtual void scrollToSection(t_jdataview_section *section) { (void)section; }
    virtual void forceCellVisible(t_jcolumn *column, t_jdataview_section *section, t_rowref row) {
        (void)column;
        (void)section;
        (void)row;
    }

    virtual bool textEditorOpen() const { return false; }
    virtual bool editorHasSelectedText() const { return false; }
    virtual void cut() {}
    virtual void copy() {}
    virtual void paste() {}

    /* The data view is gone: never reach it again. */
    void forgetDataView() { dataView_ = nullptr; }
    t_jdataview *dataView() const { return dataView_; }

private:
    t_jdataview *dataView_;
};

/* Makes the component of a view; installed by the table component. */
using DataViewComponentFactory = DataViewTarget *(*)(t_jdataview *dv, object *view, object *box);
/* Installs the factory, answering the one it replaces. Without one
   jdataview_patchervis makes nothing. */
DataViewComponentFactory jdataview_setcomponentfactory(DataViewComponentFactory factory);

/* Calls f on every component in list order. A component that leaves the
   list meanwhile (its view went) is skipped; when the list cannot be
   copied nothing is called. */
template <class F> void jdataview_eachcomponent(t_jdataview *dv, F f) {
    std::vector<DataViewTarget *> components;
    if (!edge([&] { components = *dv->components; }))
        return;
    for (DataViewTarget *c : components)
        if (std::find(dv->components->begin(), dv->components->end(), c) != dv->components->end())
            f(c);
}

/* Sends a notification to every component in order. */
void jdataview_notify(t_jdataview *dv, symbol *name, void *data);
DataViewTarget *jdataview_firstcomponent(t_jdataview *dv);
/* The view's component; the first with a null view. */
DataViewTarget *jdataview_componentforview(t_jdataview *dv, object *view);
/* The section's rows in the order kept (may throw bad_alloc). */
std::vector<t_rowref> jdataview_storedrows(t_jdataview_section *section);
/* The columns in stored order. */
std::vector<t_jcolumn *> jdataview_columns(t_jdataview *dv);
/* A null-terminated block of the rows, or null for none (or no memory). */
t_rowref *jdataview_rowblock(const std::vector<t_rowref> &rows);
/* Whether the calling thread may read the index maps. */
bool jdataview_onmainthread();
/* The sort record every sort fills. */
t_jdv_sortrec *jdataview_sortrecord();
/* What the data view's creation and freeing reach in the other files. */
void jcolumn_initclass();
void jcolumn_release(t_jcolumn *column);
void jdataview_freesection(t_jdataview_section *section);
void jdataview_freenavcache(t_jdataview *dv);

} // namespace qor

extern "C" {

void jdataview_initclass();
object *jdataview_getclient(t_jdataview *dv);
void jdataview_setcontext(t_jdataview *dv, void *context);
void *jdataview_getcontext(t_jdataview *dv);

void jdataview_insertrowinsection(t_jdataview *dv, t_jdataview_section *section, qlong index,
                                  t_rowref row);
void jdataview_insertrow(t_jdataview *dv, qlong index, t_rowref row);

bool jdataview_has_selection(t_jdataview *dv);
void jdataview_selectrow(t_jdataview *dv, t_rowref row, char deselectothers);

qlong jdataview_getheight(t_jdataview *dv);
double jdataview_getcolumnheaderheight(t_jdataview *dv);
void jdataview_getselectcolor(t_jdataview *dv, jrgba *color);
char jdataview_getcustomselectcolor(t_jdataview *dv);
char jdataview_getusegradient(t_jdataview *dv);
char jdataview_getcanselectmultiple(t_jdataview *dv);
char jdataview_getautosizerightcolumn(t_jdataview *dv);
char jdataview_getdragenabled(t_jdataview *dv);
qlong jdataview_getborderthickness(t_jdataview *dv);
qlong jdataview_getbordercolor(t_jdataview *dv, jrgba *color);
char jdataview_getkeyfocusable(t_jdataview *dv);
char jdataview_getenabledeletekey(t_jdataview *dv);
qlong jdataview_getinset(t_jdataview *dv);
char jdataview_getdrawgrid(t_jdataview *dv);
void jdataview_setpaintcellseparator(t_jdataview *dv, qlong flag);
char jdataview_getpaintcellseparator(t_jdataview *dv);
void jdataview_setrowinset(t_jdataview *dv, qlong top, qlong bottom);
void jdataview_getrowinset(t_jdataview *dv, qlong *top, qlong *bottom);
char jdataview_getusesystemfont(t_jdataview *dv);
char jdataview_getheadersolidcolor(t_jdataview *dv);
void jdataview_setdrawheadertopline(t_jdataview *dv, qlong flag);
char jdataview_getdrawheadertopline(t_jdataview *dv);
void jdataview_setdrawheaderbottomline(t_jdataview *dv, qlong flag);
char jdataview_getdrawheaderbottomline(t_jdataview *dv);
void jdataview_getheaderbgcolor(t_jdataview *dv, jrgba *color);
void jdataview_setheadertextcolor(t_jdataview *dv, const jrgba *color);
void jdataview_getheadertextcolor(t_jdataview *dv, jrgba *color);
void jdataview_setshowcolumnheadercaptions(t_jdataview *dv, qlong flag);
char jdataview_getshowcolumnheadercaptions(t_jdataview *dv);
void jdataview_setoverridefocus(t_jdataview *dv, qlong flag);

/* Columns, for the table component. */
void jdataview_movecolumn(t_jdataview *dv, t_jcolumn *column, qlong index);
qlong jdataview_column2visibleindex(t_jdataview *dv, t_jcolumn *column);
symbol *jcolumn_getlabel(t_jcolumn *column);
qlong jcolumn_getwidth(t_jcolumn *column);
qlong jcolumn_getmaxwidth(t_jcolumn *column);
qlong jcolumn_getminwidth(t_jcolumn *column);
char jcolumn_getsortable(t_jcolumn *column);
char jcolumn_getdraggable(t_jcolumn *column);
char jcolumn_gethideable(t_jcolumn *column);
void jcolumn_setautosize(t_jcolumn *column, qlong flag);
char jcolumn_getautosize(t_jcolumn *column);
char jcolumn_getnumeric(t_jcolumn *column);
qlong jcolumn_getinitiallysorted(t_jcolumn *column);
qlong jcolumn_getsortdirection(t_jcolumn *column);
symbol *jcolumn_getcustompaint(t_jcolumn *column);
symbol *jcolumn_getcomponent(t_jcolumn *column);
symbol *jcolumn_getrowcomponentmsg(t_jcolumn *column);
void jcolumn_setcellclickmsg(t_jcolumn *column, symbol *msg);
symbol *jcolumn_getcellclickmsg(t_jcolumn *column);
void jcolumn_setshowinfobutton(t_jcolumn *column, char flag);
char jcolumn_getshowinfobutton(t_jcolumn *column);
symbol *jcolumn_getinsertbefore(t_jcolumn *column);

/* The client messages the components send through the model. */
qlong jdataview_getcelltextlength(t_jdataview *dv, symbol *colname, t_rowref row, qlong *length);
qlong jdataview_getcellvalue(t_jdataview *dv, symbol *colname, t_rowref row, qlong *argc,
                             atom *argv);
qlong jdataview_getcellunitsyms(t_jdataview *dv, symbol *colname, t_rowref row, qlong *count,
                                atom **syms);
qlong jdataview_getcellmenu(t_jdataview *dv, symbol *colname, t_rowref row, qlong *argc, atom *argv,
                            char **enabled, qlong *current);
qlong jdataview_getcellicon(t_jdataview *dv, symbol *colname, t_rowref row, t_jsurface **icon);
qlong jdataview_getcelltooltip(t_jdataview *dv, symbol *colname, t_rowref row, qrect *cellrect,
                               char *text, qlong maxlen);
qlong jdataview_getcellfiletypes(t_jdataview *dv, symbol *colname, t_rowref row, qlong *count,
                                 uint32_t **types, char *mustfree);
symbol *jdataview_getcellfilterval(t_jdataview *dv, symbol *colname, t_rowref row);
/* The client writes at most size - 1 bytes and the NUL. */
qlong jdataview_getcelldescription(t_jdataview *dv, symbol *colname, t_rowref row, char *text,
                                   qlong size);
qlong jdataview_getcelleditable(t_jdataview *dv, symbol *colname, t_rowref row);
void jdataview_getcellcolor(t_jdataview *dv, symbol *colname, t_rowref row, qlong odd,
                            jrgba *color);
qlong jdataview_colorbycell(t_jdataview *dv);
void jdataview_getrowcolor(t_jdataview *dv, t_rowref row, qlong odd, jrgba *color);
double jdataview_getcellindent(t_jdataview *dv, symbol *colname, t_rowref row);
object *jdataview_getrowobject(t_jdataview *dv, t_rowref row);
void jdataview_selected(t_jdataview *dv, symbol *colname, t_rowref row);
void jdataview_unselected(t_jdataview *dv);
void jdataview_selectedrow(t_jdataview *dv, t_rowref row);
void jdataview_doubleclick(t_jdataview *dv, symbol *colname, t_rowref row);
void jdataview_contextualclick(t_jdataview *dv, symbol *colname, t_rowref row);
void jdataview_focusgained(t_jdataview *dv, object *view);
void jdataview_focuslost(t_jdataview *dv, object *view);
object *jdataview_getdragreceiver(t_jdataview *dv);
qlong jdataview_getpaintoverchildren(t_jdataview *dv);
void jdataview_paintoverchildren(t_jdataview *dv, void *target);
void jdataview_entermodalstate(t_jdataview *dv, qlong modal);
qlong jdataview_setcellvalue(t_jdataview *dv, symbol *colname, t_rowref row, qlong argc,
                             atom *argv);
void jdataview_begincellchange(t_jdataview *dv, symbol *colname, t_rowref row);
void jdataview_endcellchange(t_jdataview *dv, symbol *colname, t_rowref row);
qlong jdataview_getcellcomponent(t_jdataview *dv, symbol *colname, t_rowref row, qlong *options,
                                 symbol **label);
void jdataview_getcelltextcolor(t_jdataview *dv, symbol *colname, t_rowref row, jrgba *color);
void jdataview_getcelltextstyle(t_jdataview *dv, symbol *colname, t_rowref row, qlong *style,
                                qlong *align);
void jdataview_cellclick(t_jdataview *dv, symbol *colname, t_rowref row, double x, double y);
void jdataview_clientpaintcell(t_jdataview *dv, symbol *msg, object *view, symbol *colname,
                               t_rowref row, double width, double height, qlong selected,
                               qlong rowindex);
void jdataview_getcolumnheaderclue(t_jdataview *dv, t_jcolumn *column, char **title, char **text);
qlong jdataview_keynavigate(t_jdataview *dv, const char *typed);
void jdataview_setsearchcolumn(t_jdataview *dv, t_jcolumn *column);
void jdataview_setreturnkeycolumn(t_jdataview *dv, t_jcolumn *column);
t_jcolumn *jdataview_getreturnkeycolumn(t_jdataview *dv);
qlong jdataview_containersize(t_jdataview *dv, object *box, double *newwidth, double *newheight,
                              double width, double height);
void jdataview_updatefontpanelforclient(t_jdataview *dv, qlong show);
void jdataview_cellenter(t_jdataview *dv, symbol *colname, t_rowref row, int x, int y);
void jdataview_cellexit(t_jdataview *dv, symbol *colname, t_rowref row, int x, int y);
void jdataview_cellmove(t_jdataview *dv, symbol *colname, t_rowref row, int x, int y);
void jdataview_getcellclue(t_jdataview *dv, symbol *colname, t_rowref row, char **text);

} // extern "C"
