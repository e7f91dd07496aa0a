/*
** graphics/context/context_lines.cpp
** The line settings of the current state: width, cap, join, fill rule and
** dashes. Caps and joins keep whatever value they are given; the painting
** calls read any value they do not know as square and bevel.
*/
#include "graphics/context/context_record.h"
#include "core/utilities/c_edge.h"

extern "C" {

void jgraphics_set_line_width(t_jgraphics *g, double width) {
    if (g)
        g->state->line_width = width;
}

double jgraphics_get_line_width(t_jgraphics *g) { return g ? g->state->line_width : 0; }

void jgraphics_set_line_cap(t_jgraphics *g, t_jgraphics_line_cap cap) {
    if (g)
        g->state->line_cap = cap;
}

t_jgraphics_line_cap jgraphics_get_line_cap(t_jgraphics *g) {
    return g ? t_jgraphics_line_cap(g->state->line_cap) : JGRAPHICS_LINE_CAP_BUTT;
}

void jgraphics_set_line_join(t_jgraphics *g, t_jgraphics_line_join join) {
    if (g)
        g->state->line_join = join;
}

t_jgraphics_line_join jgraphics_get_line_join(t_jgraphics *g) {
    return g ? t_jgraphics_line_join(g->state->line_join) : JGRAPHICS_LINE_JOIN_MITER;
}

void jgraphics_set_fill_rule(t_jgraphics *g, t_jgraphics_fill_rule rule) {
    if (g)
        g->state->fill_rule = rule;
}

t_jgraphics_fill_rule jgraphics_get_fill_rule(t_jgraphics *g) {
    return g ? t_jgraphics_fill_rule(g->state->fill_rule) : JGRAPHICS_FILL_RULE_WINDING;
}

void jgraphics_set_dash(t_jgraphics *g, const double *dashes, int count, double offset) {
    if (!g || count < 0 || (count > 0 && !dashes))
        return;
    qor::edge([&] {
        std::vector<float> lengths(dashes, dashes + count);
        t_jgraphics_state *s = g->state;
        s->dashes.swap(lengths);
        s->dash_count = count;
        s->dash_offset = offset;
    });
}

} // extern "C"
