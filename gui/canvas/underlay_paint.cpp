// The underlay images under the drawing (first step after the background).
// The decoded images are kept per file for the canvas's life; a file that
// cannot be read stays a null image (its outline and name are shown) and is
// not read again.
#include <map>
#include <string>

#include <QImage>
#include <QPainter>

#include "gui/canvas/canvas.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/underlay_images.h"
#include "render/renderer_underlays.h"

namespace vm::canvas {

struct UnderlayImages {
    std::map<std::string, QImage> by_path;
};

void keep_underlay_image(Canvas& c, const std::string& path, QImage image) {
    c.part<UnderlayImages>().by_path[path] = std::move(image);
}

void install_underlay_paint(Registry& r) {
    r.on_paint(PAINT_UNDERLAYS, [](Canvas& c, QPainter& p) {
        if (c.doc.underlays.empty()) return;
        auto& cache = c.part<UnderlayImages>().by_path;
        paint_underlays(p, c.doc.underlays, c.xf(), [&cache](const std::string& path) {
            auto it = cache.find(path);
            if (it == cache.end()) it = cache.emplace(path, read_underlay_image(path)).first;
            return it->second;
        });
    });
}

}  // namespace vm::canvas
