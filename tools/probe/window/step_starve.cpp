// starve BYTES LINE   plays LINE, any other step of the window driver, while
//                     every allocation of BYTES bytes or more made through
//                     operator new on the window's thread fails with
//                     std::bad_alloc (tools/probe/alloc_fault.h), as when
//                     the address space is used up; the record's "starved"
//                     says whether an allocation failed, and "said" lists
//                     the active drawing's prompt lines of the step (the
//                     step's own record may show a later one: a paint that
//                     found no memory either)
#include <QObject>
#include <QStringList>

#include <any>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/services/errors.h"
#include "gui/canvas/canvas.h"
#include "gui/mainwindow/main_window.h"
#include "tools/probe/alloc_fault.h"
#include "tools/probe/ui/script.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/ui/steps.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

struct Starved {
    std::size_t bytes = 0;
    std::vector<ui::Step> inner;  // one step
};

const Starved& starving(const ui::Step& st) { return std::any_cast<const Starved&>(st.data); }

VM_UI_STEP(ui::StepDef{"starve", ui::WINDOW, "starve BYTES LINE",
                       [](ui::Step& st) {
                           const auto [bytes, rest] = ui::take_word(st.line.rest);
                           const auto n = num::parse_int(bytes.text);
                           if (!n || *n < 1 || rest.empty()) throw UsageError("usage: " + st.def->usage);
                           Starved s{static_cast<std::size_t>(*n), ui::parse(rest, ui::WINDOW)};
                           if (s.inner.size() != 1 || s.inner[0].def->name == "starve")
                               throw UsageError("starve plays one other step");
                           st.data = std::move(s);
                       },
                       [](ui::Session& s, const ui::Step& st) {
                           const Starved& what = starving(st);
                           const ui::Step& inner = what.inner[0];
                           bool hit = false;
                           std::exception_ptr failed;
                           QStringList said;
                           const QMetaObject::Connection heard =
                               QObject::connect(&window_of(s).canvas(), &canvas::Canvas::prompt,
                                                [&said](const QString& text) { said << text; });
                           {
                               const alloc_fault::Starve starve(what.bytes);
                               try {
                                   inner.def->play(s, inner);
                               } catch (...) {  // barrier: goes on as the step's error once memory is had again
                                   failed = std::current_exception();
                               }
                               hit = starve.hit();
                           }
                           QObject::disconnect(heard);
                           s.extra()["starved"] = hit;
                           Json lines = Json::array();
                           for (const QString& t : said) lines.push_back(t.toStdString());
                           s.extra()["said"] = std::move(lines);
                           if (failed) std::rethrow_exception(failed);
                       },
                       [](const ui::Step& st) {
                           const ui::Step& inner = starving(st).inner[0];
                           return inner.def->after_ms ? inner.def->after_ms(inner) : 0;
                       },
                       true});

}  // namespace

}  // namespace vm::probe::window
