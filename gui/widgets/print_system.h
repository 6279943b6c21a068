// The system's print dialog and a printer's papers, each reached through one
// replaceable function, so that tests print into a PDF file with the papers
// and the page range they choose and the window driver answers the dialog
// instead of a user.
//
//   QPrinter printer(QPrinter::HighResolution);
//   printer.setFromTo(1, n);
//   if (print_system::exec_dialog(printer, {.title = "Drukuj — 2 arkusze", .max_page = n}, this)) ...
//   const auto papers = print_system::papers(printer);  // empty: any format
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "fileio/sheet_layout_print.h"

class QPrinter;
class QWidget;

namespace vm::print_system {

// What the dialog is given besides the printer: its title and the pages a
// range may name. Choosing a page range and printing to a file are offered.
struct DialogSetup {
    QString title;
    int min_page = 1;
    int max_page = 1;
};

// Runs the system print dialog on `printer`; whether it was accepted. The
// user's choices (printer, file, range) are the printer's afterwards.
bool exec_dialog(QPrinter& printer, const DialogSetup& setup, QWidget* parent);

// The paper sizes of a physical printer (native output format) in
// millimetres, those wider and higher than 1 mm; empty for output to a file,
// which takes any format.
std::vector<sheets::PaperSize> papers(const QPrinter& printer);

namespace testing {
using DialogFn = std::function<bool(QPrinter&, const DialogSetup&)>;
using PapersFn = std::function<std::vector<sheets::PaperSize>(const QPrinter&)>;
// Replace the dialog or the paper list (an empty function restores the
// system's). GUI thread only.
void set_dialog(DialogFn fn);
void set_papers(PapersFn fn);
}  // namespace testing

}  // namespace vm::print_system
