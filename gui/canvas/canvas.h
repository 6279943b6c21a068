// The drawing surface of one document tab: view, selection, the running
// command, painting. It holds the tab's document and undo stack by reference
// for its whole life and changes the drawing only by pushing undo commands.
//
// The class keeps the state every family shares (grouped below, with its
// starting values) and the entry points; what each command, input handler
// and paint step does lives in its own file under gui/canvas/ and is called
// through the registry (registry.h). A family with state of its own keeps it
// in a record of its own: `part<T>()` gives this canvas's T, made on first
// use, so a new family never edits this header.
//
// Coordinates: world millimetres with y up; widget pixels with y down.
//   to_screen(to_world(p)) == p;  fit() of an empty drawing on 800 x 600:
//   scale 1, (0, 0) at pixel (10, 590).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>
#include <QWidget>

#include "core/model/document.h"
#include "core/model/spatial_index.h"
#include "engine/pick.h"
#include "engine/tool.h"
#include "gui/canvas/clock.h"
#include "gui/canvas/scene_cache.h"
#include "render/renderer.h"

class QUndoStack;

namespace vm::canvas {

// Look settings, set by the main window from its view settings.
struct Look {
    bool dark_bg = true;
    std::string bg_dark;  // CANVAS_BG_DARK
    double line_px;       // LINE_PX
    bool antialias = true;
    colors::Color cur_color = 7;  // given to new objects; none = by layer
    std::optional<std::string> cur_linetype;  // none = by layer
    bool file_colors = true;  // false: monochrome
    bool show_fill = false;
    colors::Color fill_color;  // none = the automatic green
    bool show_check = false;
    bool show_origin = true;
    Look();
};

// Drafting aids.
struct Aids {
    bool osnap = true;
    bool ortho = false;
    bool polar = true;
    double polar_step = 45.0;
    bool otrack = true;
    bool dyn = true;
};

// A crossing window remembered for the stretch command.
struct LastCross {
    Box rect;
    std::set<int> selection;
};

// Pointer state between events.
struct Pointer {
    std::optional<int> hover_id;
    Pt mouse_world;
    std::optional<QPointF> pan_last;
    std::optional<QPointF> press_pos;
    std::optional<std::pair<QPointF, QPointF>> drag_rect;
    std::optional<LastCross> last_cross;
};

// The running command.
struct CommandState {
    std::optional<std::string> tool;  // none = idle
    int tool_stage = 0;
    std::optional<Pt> base_pt;
    std::string last_cmd;
    std::optional<double> calc_ans;
    double join_tol = 0.1;
    std::optional<int> dim_confirm;           // the placed dimension waiting for confirmation (dim.h)
    std::unique_ptr<tool::Tool> engine_tool;  // a running engine tool (tool_host.cpp)
};

class Canvas : public QWidget {
    Q_OBJECT

public:
    Canvas(Document& doc, QUndoStack& undo, QWidget* parent = nullptr, std::shared_ptr<Clock> clock = {});
    ~Canvas() override;

    // 1. Document link.
    Document& doc;
    QUndoStack& undo;
    Renderer renderer;
    SpatialIndex index;  // picking and culling; follows the document itself
    // 2. View: pixels per millimetre and the world point of the bottom-left corner.
    double scale = 1.0;
    double ox = 0.0;
    double oy = 0.0;
    bool pending_fit = false;
    // The view a fit made while the canvas had no size yet (a drawing opened
    // before the window showed): a resize refits it, as the window takes its
    // final size, until the view is moved or zoomed.
    struct View {
        double scale, ox, oy;
        bool operator==(const View&) const = default;
    };
    std::optional<View> first_fit;
    // 3.-4.
    Look look;
    Aids aids;
    // 5. Pointer and selection.
    std::set<int> selected;
    Pointer ptr;
    // 6. Command state.
    CommandState cmd;
    // 8. Caches.
    SceneCache scene;

    Clock& clock() { return *clock_; }

    // The record of one family's own state.
    template <class T>
    T& part() {
        auto& slot = parts_[std::type_index(typeid(T))];
        if (!slot.has_value()) slot = std::make_shared<T>();
        return *std::any_cast<std::shared_ptr<T>&>(slot);
    }

    // View (view.cpp).
    QTransform xf() const;
    Pt to_world(QPointF s) const;
    QPointF to_screen(Pt w) const;
    Box viewport_world() const;
    void zoom_at(QPointF s, double factor);
    void fit();
    void pan_by(QPointF delta_px);

    // Selection and picking (doc_link.cpp, picking.cpp).
    void set_selection(const std::vector<int>& ids);
    std::optional<int> pick(QPointF s, const std::function<bool(const Entity&)>& filt = {}) const;
    std::vector<const Entity*> near(Pt p, double tol) const;
    using Ref = pick::Ref;
    using SegmentPick = pick::SegmentPick;
    using CirclePick = pick::CirclePick;
    std::optional<SegmentPick> pick_segment(Pt p) const;
    std::optional<CirclePick> pick_circle(Pt p) const;
    void select_rect(QPointF p0, QPointF p1, bool add = true, std::optional<std::string_view> mode = std::nullopt);
    std::set<int> crossing_ids(const Box& rect, bool dims_by_points = false) const;
    double pick_tol() const;
    // Deletes the selection as one undo step ("Usunięto obiektów: 3");
    // nothing without a selection (erase.cpp).
    void delete_selected();

    // Commands (dispatch.cpp).
    void command(const std::string& text);
    void run(std::string_view cmd_id);
    void cancel(bool silent = false);
    void recover_after_error();
    std::optional<double> calc_value(const std::string& text);
    bool idle() const { return !cmd.tool.has_value(); }
    void say(const std::string& text);  // emits prompt
    // The prompt on the next turn of the event loop (the canvas's clock), so
    // it follows whatever the window shows for the same event.
    void say_later(const std::string& text);
    // Starts an engine tool (tool_host.cpp); the running command ends first.
    void start_tool(std::unique_ptr<tool::Tool> t);
    // What an engine tool sees: the document, the selection, the drafting
    // aids, and the cursor as the last move left it (tool point, raw point,
    // snap hit).
    tool::Context tool_context() const;
    void apply_answer(tool::Answer a);
    // Runs `step`, the work of one input of the user (an event, an entry
    // of the command line, a command, a request of the options bar), and
    // answers what it answered. Memory running out anywhere in it ends the
    // running command, the drawing as it was, and the prompt line says
    // qt_undo::OUT_OF_MEMORY on the next turn (a step already pushed stays
    // and it says OUT_OF_MEMORY_TOLD) instead of the crash handling; false
    // then.
    bool tool_step(const std::function<bool()>& step);

    // Painting (paint.cpp, scene_cache.cpp).
    RenderStyle render_style() const;
    QColor fill_qcolor() const;
    void nav_touch();
    void draw_rubber(QPainter& p, Pt a, Pt b, const QString& label) const;
    // The symbol of a snap kind and its name beside it (none for "polar" and "track").
    void draw_snap_marker(QPainter& p, std::string_view kind, Pt at, const QString& name = {}) const;
    // One value box at the cursor (dynamic input), centred on `centre`.
    void draw_dyn_box(QPainter& p, QPointF centre, const tool::ValueBox& box) const;
    // The scene render counter (benchmarks, the probe).
    std::uint64_t scene_renders() const { return scene.renders; }
    // The last prompt line (the probe).
    const std::string& last_prompt() const { return last_prompt_; }

signals:
    void selection_changed();
    void cursor_moved(double x, double y);
    void prompt(const QString& text);
    void forward_text(const QString& text);
    void edit_requested(int id);
    void context_menu_requested(const QPoint& global);
    void text_requested(bool laser);
    void leader_text_requested(const QVariantMap& record);
    void underlay_requested();
    void view_toggle_requested(const QString& which);
    void app_command(const QString& name);
    void history_key(bool up);
    void calc_done(const QString& expression, double value);
    void optbar_key(const QString& ch);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // A fit that the first size of the canvas asked for; later resizes keep
    // it fitted while the view stays as the fit left it.
    void fit_first();
    void on_doc_changed(const ChangeSet& cs);
    void reset_command_state();
    // The work of command() and run() (dispatch.cpp).
    void take_entry(const std::string& text);
    void start_command(std::string_view id);
    friend void paint_scene(Canvas& c, QPainter& p);

    std::shared_ptr<Clock> clock_;
    std::unordered_map<std::type_index, std::any> parts_;
    std::string last_prompt_;
    std::uint64_t prompts_said_ = 0;  // grows with every prompt line
    Subscription sub_;  // last: unsubscribed first
};

}  // namespace vm::canvas
