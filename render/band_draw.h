// Drawing a large list of entities into a raster image in horizontal bands,
// each band drawn by a renderer of its own on another processor.
//
// Why: the canvas draws the highlight of every selected entity after select
// all; on 125 000 entities one processor dashes, strokes and rasterises each
// 2-pixel line in turn for a third of a second. The rows of an image are
// separate memory, and a band drawn through a painter clipped to its rows
// holds exactly the pixels a whole draw leaves there, so the bands can be
// drawn at once.
//
// Contract:
// - draw() paints into `image` (32-bit premultiplied ARGB, any device pixel
//   ratio, antialiased or not) what Renderer::draw paints through a painter
//   on it: every band draws its entities whole, in the same coordinates,
//   clipped to its rows, so a dash pattern runs on across a seam as it does
//   in one draw (its phase starts at each polyline's first point, not at
//   the band). Antialiasing may differ by a level at a seam.
// - An entity goes to the bands its box reaches on the image, widened by
//   the ink margin (texts and dimensions by their box's smaller side more,
//   for overhangs), in the order of the list. Whatever the drawing makes
//   lazily on an entity (box, paths that are not arithmetic on the entity
//   alone, a dimension's drawing, a hatch's rings and lines) is made on the
//   calling thread first. The caller must not change the entities during
//   the call. Memory running out on any band is thrown on the calling
//   thread.
// - The chords of every entity that reaches a band are made once, before
//   the bands draw (on several processors when they are many or long),
//   and kept between calls within one renderer's bound (LOD_CACHE_BYTES);
//   each band keeps its renderer's other caches (text layouts): the next
//   highlight of the same entities at the same view only strokes. Each
//   band strokes only the chords that reach its rows (Renderer). prune,
//   clear_cache and changed act on every band as Renderer's.
// - An override pen patterned or wider than the thin one (the highlight of
//   a selection) is drawn thin and solid where the chords drawn cross
//   every pixel of the image DENSE_INK times or more on average: no dash
//   could be told apart there, and dashing that much ink cost minutes.
// - Bands: the processors (or the count given), at most MAX_BANDS, and never
//   fewer than MIN_BAND_ROWS rows each; one band is a plain draw on the
//   calling thread.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include <QImage>
#include <QTransform>

#include "render/renderer.h"

namespace vm {

// Device length of chords per pixel of the image beyond which an override
// pen is drawn thin and solid.
inline constexpr double DENSE_INK = 16.0;

class BandDraw {
public:
    // `bands` 0: as many as processors.
    explicit BandDraw(std::size_t bands = 0);
    ~BandDraw();
    BandDraw(const BandDraw&) = delete;
    BandDraw& operator=(const BandDraw&) = delete;

    void draw(QImage& image, bool antialias, const Document* doc, std::span<const Entity* const> entities,
              const QTransform& xf, const RenderStyle& style, const DrawOverrides& overrides = {});

    void prune(std::size_t live);
    void clear_cache();
    void changed(const ChangeSet& cs, const Document& doc);

    // The bands of an image of `rows` pixel rows.
    std::size_t bands(int rows) const;

    static constexpr std::size_t MAX_BANDS = 16;
    static constexpr int MIN_BAND_ROWS = 32;

private:
    std::size_t want_;
    Renderer chords_;  // makes and keeps the chords every band draws; draws alone when one band does
    std::vector<std::unique_ptr<Renderer>> renderers_;  // one a band
    std::vector<std::vector<const Entity*>> lists_;  // scratch: each band's entities
    std::vector<const Entity*> reached_;             // scratch: what reaches any band
};

}  // namespace vm
