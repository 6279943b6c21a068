// The resolution an image file states in its header, read without decoding
// the picture. A picture read through the toolkit cannot tell it: an image
// whose file states none carries the toolkit's default of 96 dpi, and one
// read at a reduced size has its dots per metre reduced with it.
//
//   PNG   the pHYs chunk, in pixels per metre
//   JPEG  the JFIF density, in dots per inch or per centimetre
//   BMP   the header's pixels per metre (0: none)
//   TIFF  XResolution with ResolutionUnit (inch by default, or centimetre)
//
// GIF and WebP state none; a damaged or cut header states none.
#pragma once

#include <QString>

#include <optional>

namespace vm::thumbs {

// Dots per metre along x, or nothing.
std::optional<double> stated_dpm(const QString& path);

}  // namespace vm::thumbs
