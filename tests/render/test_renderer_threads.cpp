// The renderer on the GUI thread and on two worker threads at once, each
// with a renderer and a document of its own (as the thumbnail pool draws):
// every thread's pictures equal the one drawn alone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include "core/clip.h"
#include "core/document.h"
#include "render/renderer.h"
#include "support/paths.h"

using namespace vm;

namespace {

std::string sample_text() {
    std::ifstream f(test::source_dir() + "/tests/render/data/sample_drawing.json");
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::unique_ptr<Document> sample_document(const std::string& text) {
    const clip::Unpacked u = clip::unpack(text);
    auto doc = std::make_unique<Document>();
    clip::ensure_layers(*doc, u);
    for (const EntityPtr& e : u.ents) doc->add(e->clone());
    doc->notify();
    return doc;
}

// The sample drawing in both kinds of drawing, one after the other.
QImage picture(Renderer& r, const Document& doc, bool fast) {
    QImage img(480, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RenderStyle st;
    st.bg = Qt::white;
    st.dark_bg = false;
    st.fast = fast;
    r.render_document(p, doc, QTransform(3.5, 0, 0, -3.5, 20, 280), st);
    return img;
}

}  // namespace

TEST(RendererThreads, ConcurrentRendersAgree) {
    const std::string text = sample_text();
    ASSERT_FALSE(text.empty());
    std::vector<QImage> want;
    {
        const auto doc = sample_document(text);
        Renderer r;
        want = {picture(r, *doc, false), picture(r, *doc, true)};
    }
    constexpr int ROUNDS = 8;
    std::vector<int> mismatches(3, 0);
    auto job = [&](int slot) {
        const auto doc = sample_document(text);  // each thread its own drawing
        Renderer r;
        for (int i = 0; i < ROUNDS; ++i) {
            if (i % 3 == 2) r.clear_cache();
            for (int fast = 0; fast < 2; ++fast)
                if (picture(r, *doc, fast != 0) != want[static_cast<std::size_t>(fast)]) ++mismatches[slot];
        }
    };
    std::thread a(job, 1);
    std::thread b(job, 2);
    job(0);
    a.join();
    b.join();
    EXPECT_EQ(mismatches, std::vector<int>({0, 0, 0}));
}
