#include "fileio/qt/sheet_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <QPainter>
#include <QTransform>

#include "core/model/dimension.h"
#include "core/model/document.h"
#include "fileio/qt/sheet_paint.h"

namespace vm::sheets {

namespace {

// Gives the page's dimensions the sheet's scale for as long as it lives, then
// the document's again (a dimension with its own fixed scale takes that one
// back) and empties the renderer's cache, also when drawing throws.
class SheetDimScale {
public:
    // The job's entities are the document's own: each dimension is changed
    // through the document.
    SheetDimScale(Document& doc, const std::vector<ConstEntityPtr>& ents, double k, Renderer& r)
        : doc_(doc), renderer_(r) {
        for (const ConstEntityPtr& e : ents) {
            if (!e || e->kind() != Kind::Dimension) continue;
            if (Entity* own = doc.entities.get(e->id); own == e.get()) dims_.push_back(static_cast<Dimension*>(own));
        }
        for (Dimension* d : dims_) d->attach(doc_.dim_style, k, true);
    }
    ~SheetDimScale() {
        for (Dimension* d : dims_) d->attach(doc_.dim_style, doc_.dimscale, false);
        renderer_.clear_cache();
    }
    SheetDimScale(const SheetDimScale&) = delete;
    SheetDimScale& operator=(const SheetDimScale&) = delete;

private:
    const Document& doc_;
    Renderer& renderer_;
    std::vector<Dimension*> dims_;
};

}  // namespace

RenderStyle print_style(const SheetSettings& st) {
    RenderStyle s;
    s.bg = QColor(255, 255, 255);
    s.dark_bg = false;
    s.pen_px = st.line_mm * PX_MM;
    s.dim_pen_px = st.dim_line_mm * PX_MM;
    s.monochrome = st.monochrome;
    s.font_family = st.font_family;
    s.min_text_px = 0.8 * PX_MM;
    s.dash_px = PX_MM;
    s.paper_tol = PAPER_TOL_MM * PX_MM;
    return s;
}

QTransform page_transform(const PageJob& job) {
    const SheetMapping m = sheet_mapping(job.bounds, job.plan);
    const double k = m.m * PX_MM;
    return QTransform(k, 0.0, 0.0, -k, m.dx * PX_MM, m.dy * PX_MM);
}

void paint_page(QPainter& p, Document& doc, const PageJob& job, const SheetSettings& st, Renderer* renderer) {
    std::optional<Renderer> own;
    Renderer& r = renderer ? *renderer : own.emplace();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QTransform xf = page_transform(job);
    {
        SheetDimScale scaled(doc, job.ents, 1.0 / job.plan.scale, r);
        r.draw(p, &doc, job.ents, xf, print_style(st));
    }
    for (const Balloon& b : job.page.balloons) draw_balloon(p, xf.map(QPointF(b.at.x, b.at.y)), b.pos, st);
    draw_frame(p, job.plan, st);
    const std::map<std::string, std::string> fields = merged_fields(st.fields, job.page.fields);
    draw_title_block(p, job.plan, st, job.page.bom, &fields);
}

QImage render_page_image(Document& doc, const PageJob& job, const SheetSettings& st, double width_px,
                         Renderer* renderer) {
    // Bounded so that a wild width cannot overflow the pixel arithmetic; an
    // image too large for the memory comes back null.
    const double whole = std::isfinite(width_px) ? std::floor(width_px) : 8.0;
    const int w = static_cast<int>(std::clamp(whole, 8.0, 100000.0));
    const int h = std::max(8, static_cast<int>(std::nearbyint(w * job.plan.height / job.plan.width)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(w / (job.plan.width * PX_MM), w / (job.plan.width * PX_MM));
    paint_page(p, doc, job, st, renderer);
    return img;
}

}  // namespace vm::sheets
