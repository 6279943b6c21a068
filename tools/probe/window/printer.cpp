// The system print dialog and the printer's papers in the window driver
// (gui/widgets/print_system.h): never the system's own, so a run neither
// waits for a user nor depends on the printers installed.
//
//   printer cancel
//   printer file PATH [range FROM TO] [papers none|LIST]
//
// queues the answer for the next print dialog: cancelled, or accepted with
// output into the PDF file PATH, the page range FROM–TO chosen, and the
// printer's papers (LIST: formats or WxH millimetres, comma-separated;
// none or left out: a file takes any format). An unanswered dialog is
// cancelled. Each dialog is recorded in `signals` as ["printer", "dialog",
// {title, min, max, from, to, printer, doc, answer}].
#include <QPrinter>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/geom/num.h"
#include "core/model/sheets.h"
#include "gui/widgets/print_system.h"
#include "tools/probe/ui/session.h"
#include "tools/probe/window/session.h"

namespace vm::probe::window {

namespace {

struct PrintAnswer {
    std::optional<std::string> file;  // none: cancelled
    std::optional<std::pair<int, int>> range;
    std::vector<sheets::PaperSize> papers;
};

std::deque<PrintAnswer>& queued() {
    static std::deque<PrintAnswer> q;
    return q;
}

// The papers of the printer the last dialog chose.
std::vector<sheets::PaperSize>& current_papers() {
    static std::vector<sheets::PaperSize> p;
    return p;
}

std::vector<sheets::PaperSize> papers_word(const std::string& w) {
    std::vector<sheets::PaperSize> out;
    if (w == "none") return out;
    std::size_t at = 0;
    while (at <= w.size()) {
        const std::size_t comma = std::min(w.find(',', at), w.size());
        const std::string item = w.substr(at, comma - at);
        at = comma + 1;
        if (const sheets::Paper* p = sheets::find_paper(item)) {
            out.push_back({p->width, p->height});
            continue;
        }
        const std::size_t x = item.find('x');
        const auto pw = x == std::string::npos ? std::nullopt : num::parse_finite(item.substr(0, x));
        const auto ph = x == std::string::npos ? std::nullopt : num::parse_finite(item.substr(x + 1));
        if (!pw || !ph || *pw <= 0 || *ph <= 0) throw UsageError("printer: no paper \"" + item + "\"");
        out.push_back({*pw, *ph});
    }
    return out;
}

VM_UI_STEP(ui::StepDef{
    "printer", ui::WINDOW, "printer cancel | printer file PATH [range FROM TO] [papers LIST]",
    [](ui::Step& st) {
        ui::word_count(st, 1, 7);
        PrintAnswer a;
        if (st.words[0] == "cancel") {
            ui::word_count(st, 1, 1);
        } else if (st.words[0] == "file" && st.words.size() >= 2) {
            a.file = st.words[1];
            for (std::size_t i = 2; i < st.words.size();) {
                if (st.words[i] == "range" && i + 2 < st.words.size()) {
                    a.range = std::pair{ui::int_word(st.words[i + 1], "FROM", 1, 9999),
                                        ui::int_word(st.words[i + 2], "TO", 1, 9999)};
                    i += 3;
                } else if (st.words[i] == "papers" && i + 1 < st.words.size()) {
                    a.papers = papers_word(st.words[i + 1]);
                    i += 2;
                } else {
                    throw UsageError("usage: " + st.def->usage);
                }
            }
        } else {
            throw UsageError("usage: " + st.def->usage);
        }
        st.data = a;
    },
    [](ui::Session&, const ui::Step& st) { queued().push_back(std::any_cast<const PrintAnswer&>(st.data)); }});

// Installed with the session, taken back when it goes.
VM_WINDOW_SIGNALS(Signals{"printer", [](MainWindow&, QObject* context, const Emit& send) {
                              print_system::testing::set_dialog(
                                  [send](QPrinter& p, const print_system::DialogSetup& s) {
                                      Json d = Json::object();
                                      d["title"] = s.title.toStdString();
                                      d["min"] = s.min_page;
                                      d["max"] = s.max_page;
                                      d["from"] = p.fromPage();
                                      d["to"] = p.toPage();
                                      d["printer"] = p.printerName().toStdString();
                                      d["doc"] = p.docName().toStdString();
                                      std::optional<PrintAnswer> a;
                                      if (!queued().empty()) {
                                          a = queued().front();
                                          queued().pop_front();
                                      }
                                      d["answer"] = a && a->file ? "file" : "cancel";
                                      send(Json::array({"dialog", d}));
                                      if (!a || !a->file) return false;
                                      p.setOutputFileName(QString::fromStdString(*a->file));
                                      if (a->range) {
                                          p.setPrintRange(QPrinter::PageRange);
                                          p.setFromTo(a->range->first, a->range->second);
                                      }
                                      current_papers() = a->papers;
                                      return true;
                                  });
                              print_system::testing::set_papers([](const QPrinter&) { return current_papers(); });
                              QObject::connect(context, &QObject::destroyed, [] {
                                  print_system::testing::set_dialog({});
                                  print_system::testing::set_papers({});
                                  queued().clear();
                                  current_papers().clear();
                              });
                          }});

}  // namespace

}  // namespace vm::probe::window
