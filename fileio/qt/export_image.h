// The drawing as a picture without a sheet: SVG at true size (1:1, sizes in
// millimetres, so vector and laser software reads it at its real scale) or
// PNG at a chosen resolution. The picture is the visible drawing, or only its
// cutting contours, framed by a margin, drawn by the shared renderer with a
// print-like style.
//
// GUI thread only (Qt painting).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/entities.h"
#include "core/services/backup.h"
#include "core/services/errors.h"
#include "fileio/writers/empty_drawing.h"
#include "render/renderer.h"

class QImage;

namespace vm {
class Document;
}

namespace vm::export_image {

struct ImageOptions {
    double margin_mm = 5.0;      // free border on every side, drawing mm
    double line_mm = 0.25;       // pen width of lines, drawing mm
    bool monochrome = true;      // everything black
    bool transparent = false;    // no white background
    bool contours_only = false;  // only what is cut
    int dpi = 300;               // wanted PNG resolution
};

inline constexpr double SVG_UNITS_PER_MM = 10.0;
inline constexpr int PNG_MAX_SIDE = 12000;  // a large drawing gets a lower resolution instead

// An error of image export; what() is the Polish message for the user.
class ImageExportError : public UserError {
public:
    using UserError::UserError;
};

inline constexpr std::string_view EMPTY_MESSAGE = writers::EMPTY_MESSAGE;
// The drawing's extents are no numbers, or too large for a picture.
inline constexpr std::string_view RANGE_MESSAGE =
    "Nie można zapisać obrazu: zakres rysunku przekracza to, co obraz może pomieścić.";
// The SVG generator's size is whole units of an int (tenths of a millimetre).
inline constexpr double SVG_MAX_UNITS = 2e9;

struct SizeMm {
    double width = 0.0;
    double height = 0.0;
};

struct PngPixels {
    int width = 0;
    int height = 0;
    double px_per_mm = 0.0;
};

struct PngResult {
    int width = 0;
    int height = 0;
    int dpi = 0;  // the resolution actually written
};

// Whether an entity is cut: not a dimension or leader, point, hatch or plain
// text (laser text is cut), and not an axis or phantom line by its own
// linetype, as every cutting-contours output leaves centre lines out.
bool is_contour(const Entity& e);

// The visible entities in document order; with contours_only only contours.
std::vector<ConstEntityPtr> image_entities(const Document& doc, const ImageOptions& o);

// The render style at k output units per drawing millimetre.
RenderStyle image_style(const ImageOptions& o, double k);

// Picture size in millimetres, margins included; none when nothing is drawn.
std::optional<SizeMm> page_size_mm(const Document& doc, const ImageOptions& o = {});

// Pixel size and pixels per millimetre of the PNG; (0, 0, 0) when empty. The
// longer side is held at PNG_MAX_SIDE by lowering the resolution.
PngPixels png_pixels(const Document& doc, const ImageOptions& o = {});

// Writes the SVG; its size in millimetres. ImageExportError "Rysunek jest
// pusty." (no file written), one naming an entity whose numbers are not
// numbers, RANGE_MESSAGE, or the safe-save routine's message naming the
// file and the reason (the old file as it was: both pictures are made in
// memory and written through the safe-save routine of core/services/backup.h).
// With `expect`, path must still be that file right before it is replaced,
// else the safe save's SaveError kind Changed reaches the caller as it is
// (backup::SaveOptions::expect).
SizeMm export_svg(const Document& doc, const std::string& path, const ImageOptions& o = {},
                  Renderer* renderer = nullptr, const std::optional<backup::ExpectedTarget>& expect = std::nullopt);

// Writes the PNG (its file records the actual resolution); pixel size and
// resolution. Errors as export_svg.
PngResult export_png(const Document& doc, const std::string& path, const ImageOptions& o = {},
                     Renderer* renderer = nullptr, const std::optional<backup::ExpectedTarget>& expect = std::nullopt);

// An image as a PNG file through the safe-save routine (never written in
// place); ImageExportError with the safe save's message on failure (but
// for Changed, as export_svg).
void write_png(const QImage& image, const std::string& path,
               const std::optional<backup::ExpectedTarget>& expect = std::nullopt);

}  // namespace vm::export_image
