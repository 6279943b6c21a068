// The headless canvas driver: a real Canvas widget on the offscreen
// platform, with the tab's document and undo stack, a manual clock, and the
// script's steps turned into the widget's own Qt events. After every step it
// answers one JSON record (see docs/ARCHITECTURE.md, "The canvas driver").
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QEvent>
#include <QUndoStack>

#include "core/model/document.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/clock.h"
#include "tools/probe/canvas/script.h"
#include "tools/probe/probe.h"

namespace vm::probe {

class CanvasDriver {
public:
    // `render_ms`: what every scene render counts as (the measured time when none).
    CanvasDriver(std::unique_ptr<Document> doc, int width, int height, bool fit, std::optional<double> render_ms = {});
    // A driver of canvases it does not own (the main window's tabs): `attach`
    // names the canvas and document of the next step; `wait` lets time pass
    // and `resize` gives the canvas a size.
    struct Host {
        std::function<void(double ms)> wait;
        std::function<void(int w, int h)> resize;
    };
    explicit CanvasDriver(Host host);
    ~CanvasDriver();

    void attach(canvas::Canvas& c, Document& doc);

    // Plays one step and answers its record (number `n`; the opening is step 0).
    Json play(const canvas_script::Step& st, int n);
    Json record(int n, const std::string* line);
    // Plays one step without a record; what it adds (where, doc, png) is
    // then taken with take_extra.
    void act(const canvas_script::Step& st);
    Json take_extra();

    canvas::Canvas& canvas() { return *canvas_; }
    canvas::ManualClock& clock() { return *clock_; }

private:
    QPointF pixels(const canvas_script::Where& w) const;
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton b, const canvas_script::Mods& m);
    void key(const std::string& name, const canvas_script::Mods& m);
    void settle();

    std::unique_ptr<Document> own_doc_;
    Document* doc_ = nullptr;
    QUndoStack undo_;
    std::shared_ptr<canvas::ManualClock> clock_;
    std::unique_ptr<canvas::Canvas> own_canvas_;
    canvas::Canvas* canvas_ = nullptr;
    Host host_;
    Qt::MouseButtons held_;
    Json signals_ = Json::array();
    Json prompts_ = Json::array();
    Json extra_;  // doc, png, where of the step being played
};

}  // namespace vm::probe
