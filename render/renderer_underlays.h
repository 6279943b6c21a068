// Underlay images painted under the drawing: reading an image file with its
// stored orientation applied, and painting the visible underlays of a
// drawing through the view transform. The caller keeps the decoded images
// (one per file; a failed read is kept as a null image and not retried).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QImage>

#include "core/model/underlay.h"

class QPainter;
class QTransform;

namespace vm {

// The image of a file with its stored orientation applied; a null image when
// the file cannot be read or is no regular file (render/image_file.h).
QImage read_underlay_image(const std::string& path);

// The decoded image of an underlay's file (null when it cannot be read).
using UnderlayImageFn = std::function<QImage(const std::string& path)>;

// Paints the visible underlays in list order (the first lies lowest). Pixel
// (px, py) of an image, counted from its top-left, lands on the world point
// (x, y) + R * (k * px, h - k * py), with k the underlay's millimetres per
// pixel, h its height and R its rotation about (x, y); then the view
// transform. The opacity is clamped to 0.05 ... 1; images are smoothed only
// while one image pixel covers fewer than 2 device pixels. An underlay
// without an image is shown as its dashed outline with "Brak obrazu: " and
// the path. The painter's state is kept.
void paint_underlays(QPainter& painter, const std::vector<Underlay>& underlays, const QTransform& xf,
                     const UnderlayImageFn& image_of);

}  // namespace vm
