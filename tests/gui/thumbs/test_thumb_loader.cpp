// The thumbnail loader in this process: the six kinds of record field for
// field (the JSON on disk in its key order, the key hashed independently by
// Python), images with and without a stated resolution and turned by their
// orientation tag, the size limit at 40 000 000 bytes, requests answered
// from memory and disk, one job for two requests, front priority, cancelled
// and abandoned jobs, the bounded memory and the image reader's limit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThread>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/document.h"
#include "core/model/entities.h"
#include "core/services/json_in.h"
#include "fileio/dxf_writer.h"
#include "fileio/import_dispatch.h"
#include "gui/thumbs/thumb_build.h"
#include "gui/thumbs/thumb_cache.h"
#include "gui/thumbs/thumb_loader.h"
#include "support/data_folder.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/pixels.h"
#include "support/process.h"

namespace vm::thumbs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }

// Runs the event loop until `done` (the workers answer through it); false
// after a minute, which only a hung worker takes.
bool wait_until(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

struct Answer {
    QString path;
    QImage image;
    Info info;
};

// A loader with every answer it gave, in order.
struct Recorded {
    std::unique_ptr<ThumbLoader> loader;
    std::vector<Answer> answers;
    explicit Recorded(int threads = DEFAULT_THREADS) : loader(std::make_unique<ThumbLoader>(nullptr, threads)) {
        QObject::connect(loader.get(), &ThumbLoader::ready, loader.get(),
                         [this](const QString& p, const QImage& i, const Info& info) {
                             answers.push_back({p, i, info});
                         });
    }
    // Requests and waits for the path's answer.
    Answer get(const fs::path& p) {
        const std::size_t before = answers.size();
        loader->request(qs(p));
        EXPECT_TRUE(wait_until([&] { return answers.size() > before; })) << p;
        return answers.size() > before ? answers.back() : Answer{};
    }
};

// A PNG of `w` × `h` with a blue square in its top-left corner; dpm 0
// leaves out the resolution chunk the toolkit always writes.
void write_png(const fs::path& p, int w, int h, int dpm) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QPainter(&img).fillRect(0, 0, w / 4, h / 4, Qt::blue);
    if (dpm > 0) {
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
    }
    ASSERT_TRUE(img.save(qs(p)));
    if (dpm > 0) return;
    std::string bytes = test::read_all(p);
    const std::size_t at = bytes.find("pHYs");
    ASSERT_NE(at, std::string::npos);
    bytes.erase(at - 4, 4 + 4 + 9 + 4);  // length, type, data, CRC
    test::write_file(p, bytes);
}

// A grey TIFF that declares 30 000 × 30 000 pixels (900 MB once decoded, 3.6
// GB as 32-bit pixels) in well under a megabyte: its 30 strips of deflated
// zeros all point at the same bytes.
void write_huge_tiff(const fs::path& p) {
    constexpr quint32 W = 30000, ROWS = 1000, STRIPS = W / ROWS;
    const QByteArray strip = qCompress(QByteArray(qsizetype(W) * ROWS, '\0'), 1).mid(4);
    QByteArray out("II*\0", 4);
    const auto u16 = [&](quint32 v) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8 & 0xFF));
    };
    const auto u32 = [&](quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    struct Tag {
        quint16 id, type;
        quint32 count, value;
    };
    const quint32 tags_at = 8, n = 10;
    const quint32 offsets_at = tags_at + 2 + n * 12 + 4, counts_at = offsets_at + STRIPS * 4,
                  data_at = counts_at + STRIPS * 4;
    const Tag tags[n] = {{256, 4, 1, W}, {257, 4, 1, W},    {258, 3, 1, 8},
                         {259, 3, 1, 8}, {262, 3, 1, 1},    {273, 4, STRIPS, offsets_at},
                         {277, 3, 1, 1}, {278, 4, 1, ROWS}, {279, 4, STRIPS, counts_at},
                         {284, 3, 1, 1}};
    u32(tags_at);
    u16(n);
    for (const Tag& t : tags) {
        u16(t.id);
        u16(t.type);
        u32(t.count);
        if (t.type == 3) {
            u16(t.value);
            u16(0);
        } else {
            u32(t.value);
        }
    }
    u32(0);
    for (quint32 i = 0; i < STRIPS; ++i) u32(data_at);
    for (quint32 i = 0; i < STRIPS; ++i) u32(quint32(strip.size()));
    out.append(strip);
    test::write_file(p, out.toStdString());
}

std::vector<std::string> keys_of(const Json& j) {
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) out.push_back(k);
    return out;
}

class Thumbs : public ::testing::Test {
protected:
    test::ScopedDataFolder data;
    test::TempFolder files;
    fs::path plate = files.path() / "płyta.dxf";

    void SetUp() override { fs::copy_file(fs::path(test::source_dir()) / "examples" / "plate.dxf", plate); }

    fs::path cache() const { return data.path() / "miniatury"; }
    // The record's JSON as written.
    std::string record(const fs::path& p) const {
        const auto key = cache_key(qs(p));
        return key ? test::read_all(cache() / (*key + ".json")) : std::string();
    }
    bool has_png(const fs::path& p) const {
        const auto key = cache_key(qs(p));
        return key && fs::exists(cache() / (*key + ".png"));
    }
};

TEST_F(Thumbs, ADrawingGetsItsFactsAndAPictureUnderTheKeyOfPathTimeAndSize) {
    Recorded r;
    const Answer a = r.get(plate);
    const auto imported = import_dispatch::import_any(plate.string());
    const Json rec = Json::parse(record(plate));
    EXPECT_EQ(keys_of(rec),
              (std::vector<std::string>{"ok", "version", "units", "objects", "layers", "w", "h", "summary"}));
    EXPECT_EQ(rec["ok"], true);
    EXPECT_EQ(rec["version"], "R2000");
    EXPECT_EQ(rec["units"], 4);
    EXPECT_EQ(rec["objects"], 12);
    EXPECT_EQ(rec["layers"], imported.doc->layers.size());
    const auto b = imported.doc->bounds();
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(rec["w"].get<double>(), b->xmax - b->xmin);
    EXPECT_DOUBLE_EQ(rec["h"].get<double>(), b->ymax - b->ymin);
    EXPECT_EQ(rec["summary"], imported.summary());
    EXPECT_EQ(a.info, *Info::from_json(rec));
    // One line, no indentation, Polish letters as they are.
    const std::string text = record(plate);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("\\u"), std::string::npos);
    EXPECT_NE(text.find("obiektów"), std::string::npos);

    // The picture: 480 px along the longer side, white, 32-bit with alpha,
    // the same as the PNG beside the record.
    ASSERT_FALSE(a.image.isNull());
    EXPECT_EQ(std::max(a.image.width(), a.image.height()), THUMB_PX);
    EXPECT_TRUE(a.image.hasAlphaChannel());
    EXPECT_EQ(a.image.depth(), 32);
    EXPECT_TRUE(test::near_color(a.image.pixelColor(1, 1), Qt::white));
    const QImage png(qs(cache() / (*cache_key(qs(plate)) + ".png")));
    EXPECT_EQ(png.size(), a.image.size());
    EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32), a.image.convertToFormat(QImage::Format_ARGB32));

    // The key is the SHA-1 of "absolute path|mtime in ns|size|t2", as
    // Python's hashlib computes it from the file's own stat.
    const test::Ran py = test::run(
        "/usr/bin/python3 -c \"import hashlib,os,sys; p=sys.argv[1]; s=os.stat(p); "
        "print(hashlib.sha1(('%s|%d|%d|t2' % (os.path.abspath(p), s.st_mtime_ns, s.st_size)).encode()).hexdigest())\" "
        "'" +
        plate.string() + "'");
    ASSERT_EQ(py.code, 0);
    EXPECT_EQ(*cache_key(qs(plate)) + "\n", py.out);
    EXPECT_EQ(test::names_in(cache()),
              (std::vector<std::string>{*cache_key(qs(plate)) + ".json", *cache_key(qs(plate)) + ".png"}));

    // Saved again: a new key and a record of its own; the old one stays.
    const std::string old_key = *cache_key(qs(plate));
    fs::last_write_time(plate, fs::last_write_time(plate) + std::chrono::seconds(5));
    EXPECT_NE(*cache_key(qs(plate)), old_key);
    r.get(plate);
    EXPECT_EQ(test::names_in(cache()).size(), 4u);
}

TEST_F(Thumbs, ADrawingWithNothingVisibleIsAnEmptyRecordWithoutAPicture) {
    Document doc;
    doc.ensure_layer("UKRYTA");
    auto line = std::make_shared<Line>(Pt{0, 0}, Pt{40, 20});
    line->layer = "UKRYTA";
    doc.add(line);
    const fs::path hidden = files.path() / "ukryty.dxf";
    dxf_writer::export_dxf(doc, hidden.string());
    // The layer switched off, as a negative colour in the layer table.
    std::string text = test::read_all(hidden);
    const std::string on = "UKRYTA\r\n 70\r\n0\r\n 62\r\n7\r\n";
    ASSERT_NE(text.find(on), std::string::npos);
    text.replace(text.find(on), on.size(), "UKRYTA\r\n 70\r\n0\r\n 62\r\n-7\r\n");
    test::write_file(hidden, text);
    const fs::path none = files.path() / "pusty.dxf";
    dxf_writer::export_dxf(Document(), none.string());
    Recorded r;
    for (const fs::path& p : {hidden, none}) {
        const Answer a = r.get(p);
        const auto imported = import_dispatch::import_any(p.string());
        const Json rec = Json::parse(record(p));
        EXPECT_EQ(keys_of(rec), (std::vector<std::string>{"ok", "version", "units", "objects", "layers", "w", "h",
                                                          "summary", "empty", "error"}))
            << p;
        EXPECT_EQ(rec["ok"], false);
        EXPECT_EQ(rec["version"], "R2010");
        EXPECT_EQ(rec["objects"], imported.doc->entities.size());
        EXPECT_EQ(rec["w"], 0.0);
        EXPECT_EQ(rec["h"], 0.0);
        EXPECT_EQ(rec["summary"], imported.summary());
        EXPECT_EQ(rec["empty"], true);
        EXPECT_EQ(rec["error"], "pusty rysunek");
        EXPECT_TRUE(a.image.isNull());
        EXPECT_FALSE(has_png(p));
    }
    EXPECT_EQ(Json::parse(record(hidden))["objects"], 1);
}

TEST_F(Thumbs, AFileAbove40000000BytesIsNotReadAndOneOfExactlyThatSizeIs) {
    const fs::path big = files.path() / "duzy.dxf";
    const fs::path edge = files.path() / "rowny.dxf";
    test::write_file(big, "");
    test::write_file(edge, "");
    fs::resize_file(big, 40000001);  // sparse: no disk space taken
    fs::resize_file(edge, 40000000);
    Recorded r;
    r.get(big);
    const Json rec = Json::parse(record(big));
    EXPECT_EQ(rec, Json::parse(R"({"ok":false,"error":"duży plik (40 MB) — podgląd po otwarciu"})"));
    EXPECT_FALSE(has_png(big));
    // Read: a file of zeros is no drawing, which only reading finds out.
    const Answer a = r.get(edge);
    ASSERT_TRUE(a.info.error);
    EXPECT_EQ(a.info.error->rfind("nie można odczytać: ", 0), 0u) << *a.info.error;
}

TEST_F(Thumbs, UnreadableFilesAreRecordsOfTheirErrorCutTo200Characters) {
    const fs::path broken_png = files.path() / "zepsuty.png";
    test::write_file(broken_png, "to nie jest obraz");
    // An SVG file without the toolkit's reader installed fails with the
    // reader's long message, whose record is cut.
    const fs::path svg = files.path() / (std::string(180, 'n') + ".svg");
    test::write_file(svg, "<svg/>");
    const fs::path garbage = files.path() / "śmieci.dxf";
    test::write_file(garbage, std::string(3000, 'x'));
    Recorded r;
    const Answer png = r.get(broken_png);
    EXPECT_FALSE(png.info.ok);
    ASSERT_TRUE(png.info.error);
    EXPECT_EQ(png.info.error->rfind("nie można odczytać obrazu: ", 0), 0u) << *png.info.error;
    EXPECT_EQ(keys_of(Json::parse(record(broken_png))), (std::vector<std::string>{"ok", "error"}));
    for (const fs::path& p : {svg, garbage}) {
        const Answer a = r.get(p);
        EXPECT_FALSE(a.info.ok);
        ASSERT_TRUE(a.info.error);
        const QString e = QString::fromStdString(*a.info.error);
        EXPECT_TRUE(e.startsWith("nie można odczytać: ")) << *a.info.error;
        EXPECT_LE(e.size(), ERROR_CHARS);
        EXPECT_EQ(keys_of(Json::parse(record(p))), (std::vector<std::string>{"ok", "error"}));
        EXPECT_FALSE(has_png(p));
    }
    const std::string whole = "nie można odczytać: " + std::string(import_dispatch::SVG_MISSING);
    EXPECT_EQ(QString::fromStdString(*r.get(svg).info.error), QString::fromStdString(whole).left(ERROR_CHARS));
}

// The image reader's resolution as the file states it: in the summary and
// in the width in millimetres (96 dpi when none is stated).
TEST_F(Thumbs, ImagesAreMeasuredByTheResolutionTheirFileStates) {
    struct Case {
        const char* name;
        int dpm;
        const char* version;
        const char* summary;
        double w;
    };
    const Case cases[] = {
        {"bez.png", 0, "PNG", "Obraz 640×400 px — otwiera się jako podkład", 640 * 25.4 / 96},
        {"d300.png", 11811, "PNG", "Obraz 640×400 px, 300 dpi — otwiera się jako podkład", 640 * 25.4 / 300},
        {"d96.png", 3780, "PNG", "Obraz 640×400 px, 96 dpi — otwiera się jako podkład", 640 * 25.4 / 96},
        {"d300.jpg", 11811, "JPG", "Obraz 640×400 px, 300 dpi — otwiera się jako podkład", 640 * 25.4 / 300},
        {"d300.bmp", 11811, "BMP", "Obraz 640×400 px, 300 dpi — otwiera się jako podkład", 640 * 25.4 / 300},
        {"d200.tiff", 7874, "TIFF", "Obraz 640×400 px, 200 dpi — otwiera się jako podkład", 640 * 25.4 / 200},
        {"obraz.webp", 11811, "WEBP", "Obraz 640×400 px — otwiera się jako podkład", 640 * 25.4 / 96},
    };
    for (const char* f : {"tiff", "webp"})
        ASSERT_TRUE(QImageReader::supportedImageFormats().contains(f)) << f << ": run scripts/install-deps.sh";
    Recorded r;
    for (const Case& c : cases) {
        const fs::path p = files.path() / c.name;
        if (fs::path(c.name).extension() == ".png") {
            write_png(p, 640, 400, c.dpm);
        } else {
            QImage img(640, 400, QImage::Format_RGB32);
            img.fill(Qt::red);
            img.setDotsPerMeterX(c.dpm > 0 ? c.dpm : 3780);
            img.setDotsPerMeterY(c.dpm > 0 ? c.dpm : 3780);
            ASSERT_TRUE(img.save(qs(p))) << c.name;
        }
        const Answer a = r.get(p);
        const Json rec = Json::parse(record(p));
        EXPECT_EQ(keys_of(rec),
                  (std::vector<std::string>{"ok", "version", "units", "objects", "layers", "w", "h", "summary"}))
            << c.name;
        EXPECT_EQ(rec["ok"], true) << c.name;
        EXPECT_EQ(rec["version"], c.version) << c.name;
        EXPECT_EQ(rec["units"], 4);
        EXPECT_EQ(rec["objects"], 0);
        EXPECT_EQ(rec["layers"], 0);
        EXPECT_EQ(rec["summary"], c.summary) << c.name;
        EXPECT_NEAR(rec["w"].get<double>(), c.w, 1e-9) << c.name;
        EXPECT_NEAR(rec["h"].get<double>(), c.w * 5 / 8, 1e-9) << c.name;
        // Larger images are read at thumbnail size, 32-bit with alpha.
        ASSERT_FALSE(a.image.isNull()) << c.name;
        EXPECT_EQ(a.image.size(), QSize(THUMB_PX, 300)) << c.name;
        EXPECT_EQ(a.image.format(), QImage::Format_ARGB32) << c.name;
        EXPECT_TRUE(has_png(p)) << c.name;
    }
}

TEST_F(Thumbs, AnImageTurnedByItsOrientationTagIsShownUprightWithItsSizeSwapped) {
    QImage img(640, 400, QImage::Format_RGB32);
    img.fill(Qt::red);
    QPainter(&img).fillRect(0, 0, 160, 100, Qt::blue);  // the top-left corner
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    const fs::path p = files.path() / "zdjecie.jpg";
    QImageWriter w(qs(p));
    w.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(w.write(img));
    Recorded r;
    const Answer a = r.get(p);
    ASSERT_FALSE(a.image.isNull());
    EXPECT_EQ(a.image.size(), QSize(300, 480));  // upright, at thumbnail size
    // Turned a quarter clockwise: the blue corner is now at the top right.
    EXPECT_EQ(a.image.pixelColor(290, 10).blue() > 200, true);
    EXPECT_EQ(a.image.pixelColor(10, 10).red() > 200, true);
    EXPECT_EQ(a.info.summary, "Obraz 400×640 px, 300 dpi — otwiera się jako podkład");
    EXPECT_NEAR(*a.info.w, 400 * 25.4 / 300, 1e-9);
    EXPECT_NEAR(*a.info.h, 640 * 25.4 / 300, 1e-9);
}

// The mend: the image reader keeps an allocation limit, raised only so far
// that a colour scan of A0 at 300 dpi still fits, so a small file that
// declares a huge picture is refused at once.
TEST_F(Thumbs, AnImageDeclaringAHugePictureIsRefusedWithoutTheAllocation) {
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("tiff")) << "run scripts/install-deps.sh";
    Recorded r;
    EXPECT_EQ(QImageReader::allocationLimit(), IMAGE_ALLOC_MIB);
    const double a0_scan = std::ceil(841 / 25.4 * 300) * std::ceil(1189 / 25.4 * 300) * 4;
    EXPECT_GE(double(IMAGE_ALLOC_MIB) * (1 << 20), a0_scan);
    EXPECT_LT(double(IMAGE_ALLOC_MIB) * (1 << 20), a0_scan * 1.1);
    const fs::path p = files.path() / "skan.tif";
    write_huge_tiff(p);
    EXPECT_LT(fs::file_size(p), 1u << 20);
    QImageReader probe(qs(p));
    EXPECT_EQ(probe.size(), QSize(30000, 30000));
    const Answer a = r.get(p);
    EXPECT_FALSE(a.info.ok);
    ASSERT_TRUE(a.info.error);
    EXPECT_EQ(a.info.error->rfind("nie można odczytać obrazu: ", 0), 0u) << *a.info.error;
    EXPECT_TRUE(a.image.isNull());
}

TEST_F(Thumbs, KnownAnswersComeAtOnceAndOnePendingPathStartsOneJob) {
    Recorded r;
    r.loader->request(qs(plate));
    r.loader->request(qs(plate));
    EXPECT_TRUE(r.loader->is_pending(qs(plate)));
    EXPECT_EQ(r.loader->jobs_started(), 1);
    ASSERT_TRUE(wait_until([&] { return !r.answers.empty(); }));
    EXPECT_FALSE(r.loader->is_pending(qs(plate)));
    // Memory: answered before the request returns.
    r.loader->request(qs(plate));
    EXPECT_EQ(r.answers.size(), 2u);
    EXPECT_EQ(r.loader->jobs_started(), 1);
    // Disk: a loader that never saw the file answers from the record.
    Recorded other;
    other.loader->request(qs(plate));
    ASSERT_EQ(other.answers.size(), 1u);
    EXPECT_EQ(other.loader->jobs_started(), 0);
    EXPECT_EQ(other.answers[0].info, r.answers[0].info);
    EXPECT_EQ(other.answers[0].image.size(), r.answers[0].image.size());
    EXPECT_TRUE(other.loader->mem().contains(qs(plate)));
    QCoreApplication::processEvents();
    EXPECT_EQ(r.answers.size(), 2u);
}

TEST_F(Thumbs, UnsupportedFilesNeverGetAnAnswer) {
    const fs::path dwg = files.path() / "stary.dwg";
    const fs::path txt = files.path() / "notatka.txt";
    test::write_file(dwg, "AC1027");
    test::write_file(txt, "tekst");
    Recorded r;
    for (const fs::path& p : {dwg, txt}) {
        EXPECT_FALSE(r.loader->supported(qs(p)));
        r.loader->request(qs(p), true);
        EXPECT_FALSE(r.loader->is_pending(qs(p)));
        EXPECT_FALSE(r.loader->cached(qs(p)));
    }
    // A supported file asked for after them is answered; they never are.
    r.get(plate);
    EXPECT_EQ(r.loader->jobs_started(), 1);
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0].path, qs(plate));
    EXPECT_EQ(test::names_in(cache()).size(), 2u);  // the drawing's record alone
}

TEST_F(Thumbs, ARecordWithoutItsPictureIsBuiltAgainAndAFailureIsAnsweredFromDisk) {
    Recorded r;
    r.get(plate);
    fs::remove(cache() / (*cache_key(qs(plate)) + ".png"));
    r.loader->mem().clear();
    EXPECT_FALSE(load_cached(qs(plate)));
    const Answer again = r.get(plate);
    EXPECT_EQ(r.loader->jobs_started(), 2);
    EXPECT_FALSE(again.image.isNull());
    EXPECT_TRUE(has_png(plate));

    // Broken records count as absent.
    for (const std::string& text : {std::string(""), std::string("{"), std::string("[1]"),
                                    std::string(R"({"ok":"tak"})"), std::string(R"({"ok":false,"w":"szeroki"})")}) {
        test::write_file(cache() / (*cache_key(qs(plate)) + ".json"), text);
        EXPECT_FALSE(load_cached(qs(plate))) << text;
    }

    // A failure is cached like a success: answered from the disk, no job.
    const fs::path garbage = files.path() / "zly.dxf";
    test::write_file(garbage, std::string(100, 'x'));
    r.get(garbage);
    Recorded fresh;
    fresh.loader->request(qs(garbage));
    ASSERT_EQ(fresh.answers.size(), 1u);
    EXPECT_EQ(fresh.loader->jobs_started(), 0);
    EXPECT_FALSE(fresh.answers[0].info.ok);
    EXPECT_TRUE(fresh.answers[0].info.error);
}

TEST_F(Thumbs, FrontRequestsOvertakeQueuedOnesAndCancelledOnesNeverRun) {
    std::vector<fs::path> drawings;
    for (int i = 0; i < 6; ++i) {
        drawings.push_back(files.path() / ("d" + std::to_string(i) + ".dxf"));
        fs::copy_file(plate, drawings.back());
    }
    {
        Recorded r(1);
        for (int i = 0; i < 4; ++i) r.loader->request(qs(drawings[i]), i == 3);
        ASSERT_TRUE(wait_until([&] { return r.answers.size() == 4; }));
        // The first one was running already; the front one came next.
        EXPECT_EQ(r.answers[0].path, qs(drawings[0]));
        EXPECT_EQ(r.answers[1].path, qs(drawings[3]));
        EXPECT_EQ(r.answers[2].path, qs(drawings[1]));
        EXPECT_EQ(r.answers[3].path, qs(drawings[2]));
    }
    Recorded r(1);
    r.loader->request(qs(drawings[4]));
    r.loader->request(qs(drawings[5]));
    r.loader->cancel_pending();
    EXPECT_FALSE(r.loader->is_pending(qs(drawings[5])));
    // The running job still answers; the queued one never runs.
    ASSERT_TRUE(wait_until([&] { return !r.answers.empty(); }));
    r.loader.reset();  // waits for any job still running
    QCoreApplication::processEvents();
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0].path, qs(drawings[4]));
    EXPECT_FALSE(has_png(drawings[5]));
}

// Two workers build at once; a loader destroyed with jobs running drops
// their results without touching itself.
TEST_F(Thumbs, TwoWorkersBuildAtOnceAndALoaderGoneDropsItsResults) {
    std::vector<fs::path> drawings;
    for (int i = 0; i < 8; ++i) {
        drawings.push_back(files.path() / ("w" + std::to_string(i) + ".dxf"));
        fs::copy_file(plate, drawings.back());
    }
    Recorded r;
    EXPECT_EQ(r.loader->threads(), 2);
    for (const fs::path& p : drawings) r.loader->request(qs(p));
    ASSERT_TRUE(wait_until([&] { return r.answers.size() == drawings.size(); }));
    for (const Answer& a : r.answers) {
        EXPECT_TRUE(a.info.ok);
        EXPECT_EQ(a.info.objects, 12);
        EXPECT_EQ(a.image.size(), r.answers[0].image.size());
    }
    for (const fs::path& p : drawings) fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(3));
    auto gone = std::make_unique<Recorded>();
    for (const fs::path& p : drawings) gone->loader->request(qs(p));
    gone->loader.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(gone->answers.empty());
}

// The mend: the memory keeps pictures up to its budget, the least recently
// used going first; the disk still answers for them.
TEST_F(Thumbs, TheMemoryIsBoundedAndTheDiskAnswersForWhatItDropped) {
    std::vector<fs::path> drawings;
    for (int i = 0; i < 3; ++i) {
        drawings.push_back(files.path() / ("m" + std::to_string(i) + ".dxf"));
        fs::copy_file(plate, drawings.back());
    }
    Recorded r;
    EXPECT_EQ(r.loader->mem().budget(), MEM_BUDGET);
    const Answer first = r.get(drawings[0]);
    const std::size_t one = MemCache::cost({cache_key(qs(drawings[0])), {first.image, first.info}});
    EXPECT_GT(one, std::size_t(480 * 345 * 4));
    r.loader->mem().set_budget(2 * one + one / 2);
    r.get(drawings[1]);
    r.loader->cached(qs(drawings[0]));  // used again: the newest
    r.get(drawings[2]);
    EXPECT_EQ(r.loader->mem().size(), 2u);
    EXPECT_LE(r.loader->mem().bytes(), r.loader->mem().budget());
    EXPECT_TRUE(r.loader->mem().contains(qs(drawings[0])));
    EXPECT_FALSE(r.loader->mem().contains(qs(drawings[1])));
    const std::size_t answers = r.answers.size();
    r.loader->request(qs(drawings[1]));
    EXPECT_EQ(r.answers.size(), answers + 1);  // from the disk, at once
    EXPECT_EQ(r.loader->jobs_started(), 3);
    // Entries without a picture cost little.
    MemCache small(10 * 1024);
    for (int i = 0; i < 5; ++i) small.put(QString::number(i), {std::nullopt, {QImage(), Info{}}});
    EXPECT_EQ(small.size(), 5u);
}

// The disk cache is capped. Records written longest ago go first,
// whole (picture, facts and a temporary file a kill left), until the folder
// holds three quarters of its cap; the pruning runs when a process first
// writes a record and whenever its writes could have filled the folder.
TEST_F(Thumbs, TheDiskCacheIsCappedByItsSizeOldestRecordsFirst) {
    fs::create_directories(cache());
    const auto now = fs::file_time_type::clock::now();
    // Ten old records of 10 000 bytes each, the first written longest ago.
    for (int i = 0; i < 10; ++i) {
        const std::string key = std::string(39, 'a') + char('0' + i);
        test::write_file(cache() / (key + ".png"), std::string(9000, 'p'));
        test::write_file(cache() / (key + ".json"), std::string(900, 'j'));
        test::write_file(cache() / (key + ".png.tmp"), std::string(100, 't'));
        for (const char* ext : {".png", ".json", ".png.tmp"})
            fs::last_write_time(cache() / (key + ext), now - std::chrono::hours(100 - i));
    }
    // Under its limit: nothing goes.
    EXPECT_EQ(prune(cache(), 100000, 50000), 100000u);
    EXPECT_EQ(test::names_in(cache()).size(), 30u);
    // Over: the oldest whole records go until three of ten are gone.
    EXPECT_EQ(prune(cache(), 90000, 75000), 70000u);
    const auto left = test::names_in(cache());
    ASSERT_EQ(left.size(), 21u);
    EXPECT_EQ(left.front(), std::string(39, 'a') + "3.json");

    // Written through the loader: the first record of the process looks,
    // finds the folder over the cap and prunes to three quarters of it, the
    // new record staying.
    testing::set_cap(60000);
    Recorded r;
    r.get(plate);
    testing::set_cap(0);
    std::uint64_t bytes = 0;
    for (const auto& e : fs::directory_iterator(cache())) bytes += e.file_size();
    EXPECT_LE(bytes, 45000u);
    EXPECT_TRUE(has_png(plate));
    EXPECT_FALSE(fs::exists(cache() / (std::string(39, 'a') + "3.json")));
}

}  // namespace
}  // namespace vm::thumbs
