// The import report of the readers other than DXF (SVG, PDF, HPGL, G-code,
// LCC): what was made by kind, what was left out by reason, the warnings,
// and the one Polish line the prompt line shows after opening a file:
//
//   SVG: wczytano 10 obiektów (linia×6, okrąg×3, tekst×1); pominięto: obraz w SVG×1
//
// It is the DXF report's shape (fileio/import_report.h) with the format name
// always given; the counting maps and the line are that module's, so every
// report of the program reads alike.
#pragma once

#include <string>
#include <vector>

#include "fileio/import_report.h"
#include "fileio/readers/budget.h"

namespace vm::readers {

using import_report::Counts;

struct SimpleReport {
    std::string fmt;                    // "HPGL", "SVG", "Program G-code", ...
    Counts imported;                    // by kind: "linia", "łuk", "okrąg", "polilinia", "tekst", ...
    Counts skipped;                     // by reason, the reader's own texts
    std::vector<std::string> warnings;  // in the order added
    // Kept for the DXF report's shape; no reader here sets it and the line
    // never shows it.
    int associated = 0;
    // What the file has used of the readers' limits (budget.h): one report
    // per file, and every builder and reader step of the file has it.
    Budget budget;

    std::string summary() const { return import_report::summary_line(fmt, imported, skipped, warnings); }
};

}  // namespace vm::readers
