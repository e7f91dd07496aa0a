/*
** boxes/lines/astar.h
** A* search over an integer grid: the search ("astar", nobox) and the
** cells it visits. The owner prices each step through its
** "movementcost" method and estimates the rest through "heuristiccost";
** either may be missing, and then the defaults below price the grid.
** Y grows downward, as on the canvas. Cells and costs are 64-bit
** (qlong), as every other canvas integer of the line's files.
*/
#pragma once

#include "qor/types.h"

/* One visited cell. All fields 0 or null when made. */
struct t_astarnode {
    t_astarnode *parent; /* the cell this one was reached from */
    qlong direction;     /* of the step from the parent; 0 for the start */
    qlong x;
    qlong y;
    qlong f; /* g + h */
    qlong g; /* cost from the start */
    qlong h; /* estimate to the goal */
    qlong serial; /* order of the last insertion into the open set */
    char state;   /* 0 made, 1 open, 2 closed */
};

struct t_astar;

/* Owner methods, looked up by name on the owner:
   "movementcost" (owner, search, node, x, y, direction) -> cost of the step;
   "heuristiccost" (owner, search, x, y) -> estimate to the goal. */
typedef qlong (*astar_movementcost_method)(object *owner, t_astar *search, t_astarnode *node,
                                           qlong x, qlong y, qlong direction);
typedef qlong (*astar_heuristiccost_method)(object *owner, t_astar *search, qlong x, qlong y);

extern "C" {

/* Makes the "astar" class (nobox); once. */
void astar_initclass(void);

/* A search for the owner that gives up after timelimit milliseconds of
   the timer clock; every neighbour visited until orthogonal is set. */
t_astar *astar_new(object *owner, qlong timelimit);
/* Frees the search and every cell it made. */
void astar_free(t_astar *search);
void astar_setorthogonal(t_astar *search, qlong orthogonal);

/* 0 once the goal cell is closed; -1 when the open cells ran out or the
   time limit passed. */
qlong astar_process(t_astar *search, qlong startx, qlong starty, qlong goalx, qlong goaly);
/* The cells from the start to the goal as count pairs (x, y) in a new
   block the caller frees with sysmem_freeptr; count 0 and no block when
   the goal was never reached. */
void astar_getpath(t_astar *search, qlong *count, qlong **points);

/* 14 per diagonal step, 10 per orthogonal unit. */
qlong astar_movementcost(t_astar *search, t_astarnode *node, qlong x, qlong y,
                         qlong direction);
/* 10 per unit of Manhattan distance to the goal. */
qlong astar_heuristiccost(t_astar *search, qlong x, qlong y);

} // extern "C"

namespace qor {

/* The goal cell of a search, for cost methods that compare against it. */
void astar_goal(const t_astar *search, qlong *x, qlong *y);

} // namespace qor
