#include "render/image_file.h"

#include <QImageReader>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "core/services/own_files.h"
#include "core/services/path_utf8.h"
#include "core/services/read_progress.h"

namespace vm {

namespace {

// A file whose reads tell the read's progress where they are; once the
// read is asked to stop, reading fails, and so does the decoder.
class ProgressFile : public QFile {
protected:
    qint64 readData(char* data, qint64 max) override {
        if (!read_progress::tell(static_cast<std::uint64_t>(pos()))) return -1;
        return QFile::readData(data, max);
    }
};

}  // namespace

std::unique_ptr<QFile> open_image_file(const QString& path) {
    const int fd = own_files::open_read(path_utf8::fs_path(path.toStdString()));
    if (fd < 0) return nullptr;
    auto f = std::make_unique<ProgressFile>();
    if (!f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
#ifdef _WIN32
        ::_close(fd);
#else
        ::close(fd);
#endif
        return nullptr;
    }
    return f;
}

QImage read_image_file(const QString& path) {
    const std::unique_ptr<QFile> file = open_image_file(path);
    if (!file) return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace vm
