// A small PDF writer for the PDF reader's tests: pages with their content
// streams and page dictionary entries, extra objects (forms, colour spaces,
// images) referred to as "N 0 R", a page tree that can pass entries down,
// and a correct cross-reference table. Content is stored uncompressed.
//
//   PdfMaker m;
//   m.page("0 0 595 842", "0 0 m 100 0 l S");
//   std::string bytes = m.bytes();
#pragma once

#include <string>
#include <vector>

#include "core/geom/num.h"

namespace vm::test {

class PdfMaker {
public:
    // Entries the page tree's root holds (inherited by every page), such as
    // "/Rotate 90 /MediaBox [0 0 595 842]".
    std::string tree_entries;

    // Adds an object (its text between "N 0 obj" and "endobj"); its number.
    int object(const std::string& body) {
        objs_.push_back(body);
        return static_cast<int>(objs_.size()) + 2;  // 1 catalog, 2 page tree
    }
    int stream(const std::string& dict_entries, const std::string& data) {
        return object("<< " + dict_entries + " /Length " + num::int_text(static_cast<long long>(data.size())) +
                      " >>\nstream\n" + data + "\nendstream");
    }
    // A page: its media box (empty: none on the page), content (empty: no
    // /Contents) and further entries ("/Resources << ... >> /Rotate 90").
    void page(const std::string& media, const std::string& content, const std::string& entries = "") {
        std::string d = "<< /Type /Page /Parent 2 0 R";
        if (!media.empty()) d += " /MediaBox [" + media + "]";
        if (!content.empty()) d += " /Contents " + num::int_text(stream("", content)) + " 0 R";
        d += " " + entries + " >>";
        pages_.push_back(object(d));
    }

    std::string bytes() const {
        std::string s = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> at;
        auto put = [&](int n, const std::string& body) {
            at.resize(static_cast<std::size_t>(n));
            at[static_cast<std::size_t>(n - 1)] = s.size();
            s += num::int_text(n) + " 0 obj\n" + body + "\nendobj\n";
        };
        put(1, "<< /Type /Catalog /Pages 2 0 R >>");
        std::string kids;
        for (int p : pages_) kids += num::int_text(p) + " 0 R ";
        put(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                   num::int_text(static_cast<long long>(pages_.size())) + " " + tree_entries + " >>");
        for (std::size_t i = 0; i < objs_.size(); ++i) put(static_cast<int>(i) + 3, objs_[i]);
        const std::size_t xref = s.size();
        const long long n = static_cast<long long>(objs_.size()) + 3;
        s += "xref\n0 " + num::int_text(n) + "\n0000000000 65535 f \n";
        for (std::size_t off : at) {
            std::string o = num::int_text(static_cast<long long>(off));
            s += std::string(10 - o.size(), '0') + o + " 00000 n \n";
        }
        s += "trailer\n<< /Size " + num::int_text(n) + " /Root 1 0 R >>\nstartxref\n" +
             num::int_text(static_cast<long long>(xref)) + "\n%%EOF\n";
        return s;
    }

private:
    std::vector<std::string> objs_;
    std::vector<int> pages_;
};

}  // namespace vm::test
