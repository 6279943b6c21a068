#include "fileio/qt/sheet_paint.h"

#include <array>

#include <QLineF>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QString>

#include "core/geom/num.h"
#include "render/fonts.h"

namespace vm::sheets {

namespace {

QPen furniture_pen(double width_mm, Qt::PenCapStyle cap = Qt::SquareCap) {
    return QPen(QBrush(Qt::black), mm(width_mm), Qt::SolidLine, cap, Qt::MiterJoin);
}

QRectF mm_rect(double x, double y, double w, double h) { return QRectF(mm(x), mm(y), mm(w), mm(h)); }

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

PainterStateGuard::PainterStateGuard(QPainter& p) : p_(p) { p_.save(); }
PainterStateGuard::~PainterStateGuard() { p_.restore(); }

QFont sheet_font(std::string_view family, double h_mm, bool bold) {
    QFont f = fonts::make_font(family, bold);
    f.setPixelSize(font_px(h_mm));
    return f;
}

void draw_frame(QPainter& p, const SheetPlan& plan, const SheetSettings&) {
    PainterStateGuard guard(p);
    p.setBrush(Qt::NoBrush);
    const Rect fr = frame_rect(plan.width, plan.height);
    p.setPen(furniture_pen(PEN_FRAME));
    p.drawRect(mm_rect(fr.x, fr.y, fr.w, fr.h));
    // Flat ends: a mark stops exactly at the sheet's edge and at the frame.
    p.setPen(furniture_pen(PEN_MARKS, Qt::FlatCap));
    for (const Stroke& s : centring_marks(plan.width, plan.height))
        p.drawLine(QLineF(mm(s.a.x), mm(s.a.y), mm(s.b.x), mm(s.b.y)));
}

void draw_title_block(QPainter& p, const SheetPlan& plan, const SheetSettings& st, const std::vector<BomRow>& bom,
                      const std::map<std::string, std::string>* fields) {
    PainterStateGuard guard(p);
    p.setBrush(Qt::NoBrush);
    const std::map<std::string, std::string>& values = fields ? *fields : st.fields;
    const Pt o = title_block_origin(plan.width, plan.height);
    const std::string today = today_text();
    const QFont caption_font = sheet_font(st.font_family, CAPTION_H);

    for (const TitleCell& c : TITLE_CELLS) {
        const Rect r = cell_rect(c, o);
        p.setPen(furniture_pen(PEN_THIN));
        p.drawRect(mm_rect(r.x, r.y, r.w, r.h));
        p.setFont(caption_font);
        p.drawText(QPointF(mm(r.x + CAPTION_AT.x), mm(r.y + CAPTION_AT.y)), qs(std::string(c.caption)));
        const std::string value = cell_value(c, values, plan, today);
        if (value.empty()) continue;
        p.setFont(sheet_font(st.font_family, c.value_h, c.bold));
        // A long value runs over the cell's border rather than being cut:
        // a shortened name or number would be a wrong one.
        p.drawText(mm_rect(r.x + VALUE_AT.x, r.y + VALUE_AT.y, r.w - VALUE_INSET_W, r.h - VALUE_INSET_H),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, qs(value));
    }
    p.setPen(furniture_pen(PEN_TITLE_BLOCK));
    p.drawRect(mm_rect(o.x, o.y, TB_W, TB_H));

    const double list_h = draw_bom(p, o.x, o.y, bom, st);

    const std::vector<std::string> notes = notes_lines(values);
    if (notes.empty()) return;
    p.setPen(furniture_pen(PEN_THIN));
    p.setFont(sheet_font(st.font_family, NOTES_H));
    double baseline = o.y - list_h - NOTES_GAP;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        if (!it->empty()) p.drawText(QPointF(mm(o.x + BOM_PAD), mm(baseline)), qs(*it));
        baseline -= NOTES_STEP;
    }
}

double draw_bom(QPainter& p, double x0, double y0, const std::vector<BomRow>& rows, const SheetSettings& st) {
    if (rows.empty()) return 0.0;
    PainterStateGuard guard(p);
    p.setBrush(Qt::NoBrush);
    const double height = bom_height(rows.size());
    const QFont header_font = sheet_font(st.font_family, BOM_TEXT_H, true);
    const QFont row_font = sheet_font(st.font_family, BOM_TEXT_H);
    for (std::size_t r = 0; r <= rows.size(); ++r) {
        const double top = y0 - static_cast<double>(r + 1) * BOM_ROW;
        std::array<std::string, 3> texts;
        if (r == 0) {
            for (std::size_t i = 0; i < 3; ++i) texts[i] = std::string(BOM_COLUMNS[i].caption);
        } else {
            const BomRow& row = rows[r - 1];
            texts = {num::int_text(row.pos), row.name, num::int_text(row.qty)};
        }
        p.setFont(r == 0 ? header_font : row_font);
        for (std::size_t i = 0; i < 3; ++i) {
            const BomColumn& col = BOM_COLUMNS[i];
            p.setPen(furniture_pen(PEN_THIN));
            p.drawRect(mm_rect(x0 + col.x, top, col.w, BOM_ROW));
            const Qt::Alignment h = col.align == ColumnAlign::Left ? Qt::AlignLeft : Qt::AlignHCenter;
            p.drawText(mm_rect(x0 + col.x + BOM_PAD, top, col.w - 2.0 * BOM_PAD, BOM_ROW),
                       h | Qt::AlignVCenter | Qt::TextDontClip, qs(texts[i]));
        }
    }
    p.setPen(furniture_pen(PEN_BOM));
    p.drawRect(mm_rect(x0, y0 - height, TB_W, height));
    return height;
}

void draw_balloon(QPainter& p, QPointF c, int num, const SheetSettings& st) {
    PainterStateGuard guard(p);
    const double r = mm(BALLOON_R);
    p.setPen(furniture_pen(PEN_BALLOON));
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setFont(sheet_font(st.font_family, BALLOON_TEXT_H, true));
    p.drawText(QRectF(c.x() - r, c.y() - r, 2.0 * r, 2.0 * r), Qt::AlignCenter | Qt::TextDontClip,
               qs(num::int_text(num)));
}

}  // namespace vm::sheets
