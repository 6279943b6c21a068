// Picture files read by name: underlays under a drawing, pictures opened as
// underlays, their thumbnails and stated resolution. A name that holds
// anything but a regular file (a FIFO named a.png, a device) is refused at
// once: the toolkit's image reader would otherwise wait on it for ever.
// The bytes are read through the read's progress (core/services/read_progress.h):
// a read asked to stop makes the decoder fail at its next read of the file.
//
//   QImageReader reader;
//   auto file = open_image_file(path);      // null: not a regular file
//   if (file) reader.setDevice(file.get());
//
// Any thread.
#pragma once

#include <QFile>
#include <QImage>
#include <QString>

#include <memory>

namespace vm {

// The file opened for reading, or null when the name does not hold a
// regular file (or it cannot be opened).
std::unique_ptr<QFile> open_image_file(const QString& path);

// The picture of the file with its stored orientation applied; a null image
// when the name holds no regular file or it cannot be decoded.
QImage read_image_file(const QString& path);

}  // namespace vm
