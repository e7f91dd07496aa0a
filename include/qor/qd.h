/*
** qor/qd.h
** The legacy drawing layer: a "qd" object keeps a pen (location and size),
** foreground, background and operation colours, and a recording of
** polygons and regions, and draws them into a drawing context. Legacy
** rectangles are 16-bit edges, legacy colours 16-bit components;
** drawing rectangles (TRect) are qrect; polygons and regions are paths
** (t_jpath) that belong to the caller.
*/
#ifndef QOR_QD_H
#define QOR_QD_H

#include "qor/jgraphics.h"

QOR_BEGIN_DECLS

/* Top, left, bottom, right. */
typedef struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} Rect;

/* Each component 0..65535. */
typedef struct RGBColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} RGBColor;

typedef struct _qd {
    object q_ob;
    double q_penx;
    double q_peny;
    t_jgraphics *q_g;
    jrgba q_fore;
    jrgba q_back;
    double q_penwidth;
    double q_penheight;
    int16_t q_recording; /* 0 none, 1 polygon, 2 region */
    void *q_word1;       /* kept for callers */
    void *q_word2;
    void *q_word3;
    int16_t q_short1;
    int16_t q_short2;
    int16_t q_short3;
    jrgba q_op;
} t_qd;

QOR_API void qd_initclass(void);

/* State. */
QOR_API t_qd *qd_new(t_jgraphics *g);
QOR_API void qd_initialize(t_qd *qd, t_jgraphics *g);
QOR_API void qd_copystate(t_qd *dest, t_qd *src);
QOR_API void qd_PenNormal(t_qd *qd);
QOR_API void qd_PenSize(t_qd *qd, double width, double height);
QOR_API void qd_GetPenLoc(t_qd *qd, double *x, double *y);
QOR_API void qd_SetForeJColor(t_qd *qd, const jrgba *color);
QOR_API void qd_SetBackJColor(t_qd *qd, const jrgba *color);
QOR_API void qd_SetOpJColor(t_qd *qd, const jrgba *color);
QOR_API void qd_GetForeJColor(t_qd *qd, jrgba *color);
QOR_API void qd_GetBackJColor(t_qd *qd, jrgba *color);
QOR_API void qd_GetOpJColor(t_qd *qd, jrgba *color);
QOR_API void qd_RGBForeColor(t_qd *qd, const RGBColor *color);
QOR_API void qd_RGBBackColor(t_qd *qd, const RGBColor *color);
QOR_API void qd_OpColor(t_qd *qd, const RGBColor *color);
QOR_API void qd_GetForeColor(t_qd *qd, RGBColor *color);
QOR_API void qd_GetBackColor(t_qd *qd, RGBColor *color);
QOR_API void qd_GetPortOpColor(t_qd *qd, RGBColor *color);
/* c / 65535 with alpha 1; back, trunc(v x 65535 + 0.5). */
QOR_API void qd_RGBColorToJRGBA(const RGBColor *in, jrgba *out);
QOR_API void qd_JRGBAToRGBColor(const jrgba *in, RGBColor *out);
QOR_API void qd_BoxcolorIndexForeColor(t_qd *qd, qlong index);
QOR_API void qd_Black(t_qd *qd);
QOR_API void qd_White(t_qd *qd);
QOR_API void qd_SetCPixel(t_jsurface *surface, int x, int y, const RGBColor *color);
QOR_API void qd_GetCPixel(t_jsurface *surface, double x, double y, RGBColor *color);

/* Rectangles (no drawing). */
QOR_API void qd_SetRect(Rect *r, int16_t left, int16_t top, int16_t right, int16_t bottom);
QOR_API void qd_InsetRect(Rect *r, int16_t dh, int16_t dv);
QOR_API void qd_OffsetRect(Rect *r, int16_t dh, int16_t dv);
QOR_API void qd_InsetTRect(qrect *r, double dx, double dy);
QOR_API void qd_OffsetTRect(qrect *r, double dx, double dy);
QOR_API int qd_EqualTRect(const qrect *a, const qrect *b);
QOR_API int qd_TPtInTRect(const qrect *r, double x, double y);
QOR_API void qd_TRectToRect(const qrect *in, Rect *out);
QOR_API void qd_RectToTRect(const Rect *in, qrect *out);
QOR_API void qd_TRectToRectZero(const qrect *in, Rect *out);

/* Drawing into the bound context with its current source. */
QOR_API void qd_MoveTo(t_qd *qd, double x, double y);
QOR_API void qd_Move(t_qd *qd, double dx, double dy);
QOR_API void qd_LineTo(t_qd *qd, double x, double y);
QOR_API void qd_Line(t_qd *qd, double dx, double dy);
QOR_API void qd_LineSegment(t_qd *qd, double x1, double y1, double x2, double y2);
QOR_API void qd_PaintRect(t_qd *qd, const Rect *r);
QOR_API void qd_PaintTRect(t_qd *qd, const qrect *r);
QOR_API void qd_EraseRect(t_qd *qd, const Rect *r);
QOR_API void qd_FrameRect(t_qd *qd, const Rect *r);
QOR_API void qd_PaintOval(t_qd *qd, const Rect *r);
QOR_API void qd_FrameOval(t_qd *qd, const Rect *r);
/* Angles in degrees, clockwise from twelve o'clock. */
QOR_API void qd_PaintArc(t_qd *qd, const Rect *r, double start, double arc);
QOR_API void qd_FrameArc(t_qd *qd, const Rect *r, double start, double arc);
QOR_API void qd_PaintRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight);
QOR_API void qd_FrameRoundRect(t_qd *qd, const Rect *r, int ovalwidth, int ovalheight);
QOR_API void qd_OpenPoly(t_qd *qd);
QOR_API void qd_OpenRgn(t_qd *qd);
/* The recorded outline (a new path), or null when that kind was not
   recording (recording then goes on). */
QOR_API t_jpath *qd_ClosePoly(t_qd *qd);
QOR_API t_jpath *qd_CloseRgn(t_qd *qd);
QOR_API void qd_PaintPoly(t_qd *qd, t_jpath *poly);
QOR_API void qd_PaintRgn(t_qd *qd, t_jpath *rgn);
QOR_API void qd_FramePoly(t_qd *qd, t_jpath *poly);
QOR_API void qd_FrameRgn(t_qd *qd, t_jpath *rgn);
QOR_API void qd_KillPoly(t_jpath *poly);
QOR_API void qd_DisposeRgn(t_jpath *rgn);

QOR_END_DECLS

#endif
