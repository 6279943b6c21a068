// The program a user starts, run for real on a virtual display (Xvfb,
// program_on_display.h): the drawing must be on the screen, and the close
// shortcut must end the program cleanly with the closing log line. A
// window that cannot be built must end the program with exit code 1 after
// its box. The window on small and laptop screens, and a start without a
// display.

#include "program_on_display.h"
#include "support/files.h"

namespace vm {
namespace {

using namespace on_display;
using namespace std::chrono_literals;
using test::read_text;

TEST_F(ProgramStart, OpensTheExampleDrawingFittedAndClosesCleanlyOnCtrlQ) {
    auto p = start_program({(fs::path(test::source_dir()) / "examples" / "plate.dxf").string()});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(3000, &shot);
    const fs::path png = save_shot(shot, "program_start_plate.png");
    // The window's drawing area, the plate's lines and texts over most of it.
    ASSERT_GT(v.canvas.width(), 800) << png;
    ASSERT_GT(v.canvas.height(), 500) << png;
    EXPECT_GE(v.bright, 3000) << png;
    EXPECT_GT(v.bright_box.width(), v.canvas.width() / 2) << png;
    EXPECT_GT(v.bright_box.height(), v.canvas.height() / 2) << png;

    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
    const std::string l = log();
    EXPECT_NE(l.find("Uruchomienie programu"), std::string::npos) << l;
    EXPECT_NE(l.find("Zamknięcie programu (błędów w sesji: 0)"), std::string::npos) << l;
    // The opened drawing joins the recent files.
    const std::string recent = read_text(dir() / "data" / "ostatnie_pliki.json");
    EXPECT_NE(recent.find("plate.dxf"), std::string::npos) << recent;
}

TEST_F(ProgramStart, TestFaultSwitchesMeetTheCrashHandlingAndTheProgramGoesOn) {
    // Every switch at once: three errors of their own kinds (the first paint
    // of the drawing, a worker's job, the first command-line entry), the
    // toolkit's font-size warning and saves failing as on a full disk.
    auto p = start_program({(fs::path(test::source_dir()) / "examples" / "plate.dxf").string()},
                           {"VM_TEST_FAULT=paint, command,worker,qt-warning,write,nosuch"});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    EXPECT_FALSE(wait_window(*p, "wystąpił błąd$").empty()) << "the error dialog";
    keys(w, "x Return");
    // The worker's job may end after the command under load: the program is
    // closed once all three errors are in the log, so the closing line
    // counts them all.
    const auto until = std::chrono::steady_clock::now() + 30s;
    const auto logged = [this] {
        const std::string l = log();
        return l.find("(VM_TEST_FAULT=paint)") != std::string::npos &&
               l.find("(VM_TEST_FAULT=worker)") != std::string::npos &&
               l.find("(VM_TEST_FAULT=command)") != std::string::npos;
    };
    while (!logged() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(logged()) << log();
    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
    const std::string l = log();
    for (const char* want : {"błąd malowania rysunku na życzenie testu (VM_TEST_FAULT=paint)",
                             "błąd w wątku roboczym na życzenie testu (VM_TEST_FAULT=worker)",
                             "błąd polecenia na życzenie testu (VM_TEST_FAULT=command)",
                             "Zamknięcie programu (błędów w sesji: 3)"})
        EXPECT_NE(l.find(want), std::string::npos) << want << "\n" << l;
    const std::string report = read_text(dir() / "data" / "qt_ostrzezenia.log");
    EXPECT_NE(report.find("Point size <= 0"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists(dir() / "data" / "ostatnie_pliki.json")) << "the recent list could not be saved";
    EXPECT_NE(read_text(dir() / "program.err").find("VM_TEST_FAULT: nieznany przełącznik „nosuch” — pominięty"),
              std::string::npos);
}

TEST_F(ProgramStart, AFileBeingReadLeavesTheWindowAnsweringAndEscStopsIt) {
    const std::string plate = (fs::path(test::source_dir()) / "examples" / "plate.dxf").string();
    const std::string title = " — Vellomar 0\\.53 — Halvern$";
    // The program's reads wait until the test creates this file.
    const fs::path gate = dir() / "otworz";
    const std::vector<std::string> held{"VM_TEST_FAULT=slow-read", "VM_TEST_READ_GATE=" + gate.string()};
    {
        // The window is up and takes Ctrl+N (a second tab) while the file is
        // read; the drawing then comes into the first tab, which it shows.
        auto p = start_program({plate}, held);
        const std::string w = wait_window(*p, "^Nowy 1" + title);
        ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
        keys(w, "ctrl+n");
        EXPECT_FALSE(wait_window(*p, "^Nowy 2" + title).empty()) << "the key taken while the file is read";
        QImage shot;
        wait_screen(0, &shot);
        save_shot(shot, "program_reading.png");
        test::write_file(gate, "");
        EXPECT_FALSE(wait_window(*p, "^plate\\.dxf" + title).empty()) << "the drawing came after the key";
        EXPECT_NE(read_text(dir() / "program.err").find("odczyt „plate.dxf” puszczony dalej"), std::string::npos);
        keys(w, "ctrl+q");
        EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
    }
    fs::remove(dir() / "data" / "ostatnie_pliki.json");
    fs::remove(gate);
    {
        // Esc on the drawing while the file is read: the stop reaches the
        // read, which then ends stopped whatever comes after, and nothing
        // is opened.
        auto p = start_program({plate}, held);
        const std::string w = wait_window(*p, "^Nowy 1" + title);
        ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
        keys(w, "Escape");
        EXPECT_TRUE(wait_for_text(dir() / "program.err", "odczyt „plate.dxf” przerwany przed otwarciem bramki"))
            << read_text(dir() / "program.err");
        test::write_file(gate, "");
        QImage shot;
        wait_screen(0, &shot);
        const fs::path png = save_shot(shot, "program_read_stopped.png");
        EXPECT_EQ(xdotool("getwindowname " + w), "Nowy 1 — Vellomar 0.53 — Halvern\n") << png;
        keys(w, "ctrl+q");
        EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
        EXPECT_EQ(read_text(dir() / "data" / "ostatnie_pliki.json").find("plate.dxf"), std::string::npos);
        EXPECT_EQ(read_text(dir() / "program.err").find("puszczony dalej"), std::string::npos);
    }
}

TEST_F(ProgramStart, WithoutAFileTheCanvasIsEmpty) {
    // The other side of the pixel check: an empty drawing shows only the
    // origin mark.
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(0, &shot);
    ASSERT_GT(v.canvas.width(), 800);
    EXPECT_LT(v.bright, 600);
    EXPECT_LT(v.bright_box.width(), v.canvas.width() / 8);
    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

TEST_F(ProgramStart, FirstStartShowsTheBarsAndCtrlQStoresTheLayout) {
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage first;
    const CanvasView v = wait_screen(0, &first);
    const fs::path png = save_shot(first, "first_start.png");
    // Two bar columns stand between the window's left edge and the drawing;
    // the menu bar, a bar row, the tab row and the options bar above it.
    const std::string geometry = xdotool("getwindowgeometry --shell " + w);
    const auto value = [&](const std::string& key) {
        const auto at = geometry.find(key + "=");
        return at == std::string::npos ? -1 : std::stoi(geometry.substr(at + key.size() + 1));
    };
    const int wx = value("X"), wy = value("Y");
    ASSERT_GE(wx, 0) << geometry;
    EXPECT_GT(v.canvas.left() - wx, 50) << png;
    EXPECT_GT(v.canvas.top() - wy, 80) << png;

    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
    const fs::path conf = dir() / "config" / "Halvern" / "Ostranvelde.conf";
    EXPECT_EQ(test::stored_setting(conf, "tools_locked"), "false") << read_text(conf);
    EXPECT_EQ(test::stored_setting(conf, "panel_key"), "props");
    EXPECT_EQ(test::stored_setting(conf, "panel_width"), "330");
    for (const char* key : {"win_geometry", "win_state"})
        EXPECT_EQ(test::stored_setting(conf, key).value_or("").rfind("@ByteArray(", 0), 0u) << key;
}

TEST_F(ProgramStart, AltPOpensTheFileMenu) {
    // The open "Plik" menu as a picture for a person to look at; the check
    // here is that a menu appeared under the menu bar.
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage before;
    wait_screen(0, &before);
    keys(w, "alt+p");
    QImage open;
    long long changed = 0;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end && changed < 20000) {
        std::this_thread::sleep_for(250ms);
        const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0");
        if (!img || img->size() != before.size()) continue;
        open = *img;
        changed = 0;
        for (int y = 0; y < open.height(); ++y)
            for (int x = 0; x < open.width(); ++x) changed += open.pixel(x, y) != before.pixel(x, y);
    }
    const fs::path png = save_shot(open, "program_menu_plik.png");
    EXPECT_GE(changed, 20000) << png;  // a menu of 18 entries, about 300 × 400 px
    keys(w, "Escape");
    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

TEST_F(ProgramStart, AWindowThatCannotBeBuiltEndsWithTheBoxAndExitCode1) {
    auto p = start_program({}, {"VM_TEST_BROKEN_WINDOW=1"});
    // The box: "Vellomar — błąd uruchomienia".
    const std::string w = wait_window(*p, "uruchomienia$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    keys(w, "Return");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(1)) << read_text(dir() / "program.err");
    const std::string l = log();
    EXPECT_NE(l.find("Błąd przy uruchamianiu programu: "), std::string::npos) << l;
    EXPECT_NE(l.find("okno zepsute na życzenie testu"), std::string::npos) << l;
    EXPECT_EQ(l.find("Zamknięcie programu"), std::string::npos) << l;
    // The box's text goes to standard error too.
    const std::string err = read_text(dir() / "program.err");
    EXPECT_NE(err.find("Program nie mógł się uruchomić.\n\nOpis błędu zapisano w pliku:\n" +
                       (dir() / "data" / "vellomar_log.txt").string()),
              std::string::npos)
        << err;
}

TEST_F(ProgramStart, ADataFolderThatCannotBeMadeEndsWithAPolishBoxAndExitCode1) {
    // The log lives in the data folder, so nothing can be logged: the box and
    // standard error say why, and the process ends with 1, never a signal.
    const fs::path plain = dir() / "plik";
    std::ofstream(plain) << "x";
    const fs::path locked = dir() / "zablokowany";
    fs::create_directories(locked);
    // A read-only folder stops only an unprivileged user; the tests may run
    // as the superuser.
    std::vector<std::string> as_user;
    if (::geteuid() == 0 && test::run("command -v setpriv >/dev/null").code == 0) {
        as_user = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(dir(), fs::perms::all, fs::perm_options::add);
        fs::permissions(dir() / "runtime", fs::perms::all, fs::perm_options::add);
        // Some machines keep other users off the X server's socket; there the
        // unprivileged case cannot show its box, and says so instead of failing.
        const auto probe = test::run("DISPLAY=" + display_ + " setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                     xdotool_->string() + " getdisplaygeometry 2>&1");
        if (probe.code != 0) {
            std::cout << "[ NOTE ] an unprivileged user cannot reach display " << display_
                      << " here; the read-only folder is not tried\n"
                      << probe.out;
            as_user.clear();
        }
    }
    ::chmod(locked.c_str(), 0555);
    struct Case {
        fs::path data;
        std::string why;
        bool unprivileged = false;
    };
    const Case cases[] = {
        {plain, "(na tej drodze leży plik, nie folder)"},
        {plain / "dane", "(na tej drodze leży plik, nie folder)"},
        {"/proc/vm_brak/dane", ""},  // a parent no one can make
        {locked / "dane", "(brak uprawnień do zapisu)", true},
    };
    for (const Case& c : cases) {
        if (c.unprivileged && ::geteuid() == 0 && as_user.empty()) continue;  // no setpriv: nothing stops the superuser
        auto p =
            start_program({}, {"OSTRV_DATA=" + c.data.string()}, c.unprivileged ? as_user : std::vector<std::string>{});
        const std::string w = wait_window(*p, "uruchomienia$");
        ASSERT_FALSE(w.empty()) << c.data << "\n" << read_text(dir() / "program.err");
        keys(w, "Return");
        EXPECT_EQ(p->wait_for(20s), std::optional<int>(1)) << c.data;
        const std::string err = read_text(dir() / "program.err");
        EXPECT_NE(err.find("Program nie mógł się uruchomić.\n\nNie można utworzyć folderu danych programu:\n" +
                           c.data.string() + "\n" + c.why),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("Opisu błędu nie udało się zapisać w pliku logu."), std::string::npos) << err;
    }
    EXPECT_TRUE(fs::is_empty(locked));
    EXPECT_TRUE(fs::is_regular_file(plain));
}

TEST_F(ProgramStart, AfterAKillTheNextStartOffersTheAutosavedDrawing) {
    // A drawing with a line on a layer that is off: everything visible is
    // deleted by typing (ALL, Enter, then Delete in the emptied command
    // line), so the drawing is changed and still holds that line.
    const fs::path dxf = dir() / "ukryta.dxf";
    ASSERT_EQ(test::run("/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.new('R2000'); d.layers.add('UKRYTA').off(); "
                        "m=d.modelspace(); m.add_circle((50,25),20); "
                        "m.add_line((0,0),(0,50),dxfattribs={'layer':'UKRYTA'}); d.saveas(sys.argv[1])\" '" +
                        dxf.string() + "'")
                  .code,
              0);
    const fs::path copies = dir() / "data" / "autozapis";
    auto json_copies = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(copies, ec)) n += e.path().extension() == ".json";
        return n;
    };
    {
        auto p = start_program({dxf.string()}, {"VM_TEST_AUTOSAVE_MS=300"});
        const std::string w = wait_window(*p, "^ukryta\\.dxf — Vellomar");
        ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
        xdotool("windowfocus --sync " + w + " type all");
        keys(w, "Return");
        xdotool("windowfocus --sync " + w + " type x");
        keys(w, "BackSpace Delete");
        ASSERT_FALSE(wait_window(*p, "^ukryta\\.dxf \\* — Vellomar").empty()) << "the drawing is not changed";
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (json_copies() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
        ASSERT_EQ(json_copies(), 1) << log();
        ::kill(p->pid(), SIGKILL);
        EXPECT_EQ(p->wait_for(10s), std::optional<int>(-SIGKILL));
    }
    auto q = start_program({});
    const std::string d = wait_window(*q, "^Przywracanie rysunków$");
    ASSERT_FALSE(d.empty()) << read_text(dir() / "program.err") << log();
    QImage shot;
    const bool painted = wait_painted(d, &shot);
    ASSERT_FALSE(shot.isNull());
    const fs::path png = save_shot(shot, "recovery_dialog_xvfb.png");
    EXPECT_TRUE(painted) << png;
    const std::string geometry = xdotool("getwindowgeometry " + d);
    const auto at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    EXPECT_GE(std::stoi(geometry.substr(at + 10)), 560) << geometry;
    // Enter is "Przywróć zaznaczone": the drawing comes back unsaved, with
    // the line of the hidden layer.
    keys(d, "Return");
    const std::string w = wait_window(*q, "^ukryta\\.dxf \\* — Vellomar");
    EXPECT_FALSE(w.empty()) << png;
    EXPECT_NE(log().find("Przywrócono z autozapisu: ukryta.dxf — autozapis "), std::string::npos) << log();
    // Ctrl+Q on the changed drawing asks first; Esc keeps the program.
    keys(w, "ctrl+q");
    std::string box = wait_window(*q, "^Niezapisane zmiany$");
    ASSERT_FALSE(box.empty()) << read_text(dir() / "program.err");
    QImage asked;
    EXPECT_TRUE(wait_painted(box, &asked));
    save_shot(asked, "quit_question_xvfb.png");
    keys(box, "Escape");
    ASSERT_TRUE(wait_gone("^Niezapisane zmiany$")) << "the box stayed";
    EXPECT_TRUE(q->running());
    EXPECT_EQ(xdotool("getwindowname " + w), "ukryta.dxf * — Vellomar 0.53 — Halvern\n");
    // Again, and "Odrzuć" (next after the default "Zapisz"): the program ends.
    keys(w, "ctrl+q");
    box = wait_window(*q, "^Niezapisane zmiany$");
    ASSERT_FALSE(box.empty());
    keys(box, "Tab space");
    EXPECT_EQ(q->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

// A laptop screen of 1280 × 720.
class ProgramStartSmallScreen : public ProgramStart {
protected:
    std::string screen_size() const override { return "1280x720x24"; }
};

TEST_F(ProgramStartSmallScreen, F1ShowsTheShortcutsWindowFittedAndCentred) {
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    keys(w, "F1");
    const std::string h = wait_window(*p, "^Skr.*ty i polecenia$");
    ASSERT_FALSE(h.empty()) << read_text(dir() / "program.err");
    // 85 % of the screen, at most 1040 × 760, centred.
    const std::string geo = xdotool("getwindowgeometry --shell " + h);
    auto value = [&](const std::string& key) {
        const std::size_t at = geo.find("\n" + key + "=");
        return at == std::string::npos ? -1 : std::atoi(geo.c_str() + at + key.size() + 2);
    };
    EXPECT_EQ(value("X"), 120) << geo;
    EXPECT_EQ(value("Y"), 54) << geo;
    EXPECT_EQ(value("WIDTH"), 1040) << geo;
    EXPECT_EQ(value("HEIGHT"), 612) << geo;

    // The window painted: its title and keys in the accent colour, the
    // section header rows on their own colour.
    xdotool("mousemove 1279 719");
    const QRect rect(120, 54, 1040, 612);
    QImage shot;
    long long accent = 0, header = 0;
    const auto end = std::chrono::steady_clock::now() + 20s;
    do {
        if (const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0")) {
            shot = img->copy(rect);
            const long long a = test::count_near(shot, shot.rect(), QColor("#C8410A"));
            const long long hb = test::count_near(shot, shot.rect(), QColor("#EEEBE4"));
            const bool same = a == accent && hb == header;
            accent = a, header = hb;
            if (a > 2000 && hb > 20000 && same) break;
        }
        std::this_thread::sleep_for(250ms);
    } while (std::chrono::steady_clock::now() < end);
    const fs::path png = save_shot(shot, "help_window_xvfb.png");
    EXPECT_GT(accent, 2000) << png;
    EXPECT_GT(header, 20000) << png;

    // Ctrl+Q ends the program with the shortcuts window still open.
    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

// An ordinary laptop's screen.
class ProgramStartLaptop : public ProgramStart {
protected:
    std::string screen_size() const override { return "1366x768x24"; }
    // The window's place and size on the screen, as xdotool reads them.
    QRect geometry(const std::string& w) const {
        const std::string g = xdotool("getwindowgeometry --shell " + w);
        const auto value = [&](const std::string& key) {
            const auto at = g.find(key + "=");
            return at == std::string::npos ? -1 : std::stoi(g.substr(at + key.size() + 1));
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }
};

// The first window fits the screen, its status bar with it; a real click on
// "ORTO [F8]" (found by its light face among the lit buttons) switches it on.
TEST_F(ProgramStartLaptop, TheFirstWindowFitsTheScreenAndItsStatusBarTakesARealClick) {
    auto p = start_program({});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    wait_screen(0, &shot);
    const fs::path png = save_shot(shot, "laptop_first_start.png");
    const QRect g = geometry(w);
    ASSERT_GE(g.x(), 0) << g.x();
    EXPECT_GE(g.y(), 0);
    EXPECT_LE(g.right(), 1365) << png;
    EXPECT_LE(g.bottom(), 767) << png;

    // The status bar's row: ORTO is the one light button among orange ones.
    const QColor light("#FDEAE0"), lit("#C8410A");
    const int row = g.bottom() - 11;
    int x0 = -1, x1 = -1;
    for (int x = g.left(); x < std::min(g.right(), g.left() + 700); ++x)
        if (test::rgb_near(shot.pixel(x, row), light.rgb())) {
            if (x0 < 0) x0 = x;
            x1 = x;
        }
    ASSERT_GT(x1 - x0, 30) << "no light button in the status bar: " << png;
    const int cx = (x0 + x1) / 2;
    xdotool("mousemove " + num::int_text(cx) + " " + num::int_text(row) + " click 1");
    xdotool("mousemove 1365 0");
    long long orange = 0;
    const auto end = std::chrono::steady_clock::now() + 10s;
    QImage after;
    do {
        std::this_thread::sleep_for(200ms);
        if (const auto img = read_xwd(dir() / "fb" / "Xvfb_screen0")) {
            after = *img;
            orange = test::count_near(after, QRect(x0 + 4, row - 2, x1 - x0 - 8, 5), lit);
        }
    } while (orange < 20 && std::chrono::steady_clock::now() < end);
    const fs::path clicked = save_shot(after, "laptop_orto_clicked.png");
    EXPECT_GE(orange, 20) << clicked;

    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

class ProgramStartFullHd : public ProgramStart {
protected:
    std::string screen_size() const override { return "1920x1080x24"; }
};

// A window manager that maximises the window sizes it after the first
// layout (here the toolkit's own -qwindowgeometry): the drawing opened at
// the start fills the canvas it ends with, centred, not the corner of the
// canvas the first size had.
TEST_F(ProgramStartFullHd, TheFirstDrawingIsFittedToTheCanvasTheWindowEndsWith) {
    auto p = start_program(
        {(fs::path(test::source_dir()) / "examples" / "plate.dxf").string(), "-qwindowgeometry", "1920x1080+0+0"});
    const std::string w = wait_window(*p, " — Vellomar 0\\.53 — Halvern$");
    ASSERT_FALSE(w.empty()) << read_text(dir() / "program.err");
    QImage shot;
    const CanvasView v = wait_screen(3000, &shot);
    const fs::path png = save_shot(shot, "program_start_1920.png");
    ASSERT_GT(v.canvas.width(), 1200) << png;
    // Centred both ways within a tenth of the canvas, and filling most of it
    // one way.
    EXPECT_LT(std::abs(v.bright_box.center().x() - v.canvas.center().x()), v.canvas.width() / 10) << png;
    EXPECT_LT(std::abs(v.bright_box.center().y() - v.canvas.center().y()), v.canvas.height() / 10) << png;
    EXPECT_TRUE(v.bright_box.width() > v.canvas.width() * 3 / 4 || v.bright_box.height() > v.canvas.height() * 3 / 4)
        << png;

    keys(w, "ctrl+q");
    EXPECT_EQ(p->wait_for(20s), std::optional<int>(0)) << read_text(dir() / "program.err");
}

TEST(ProgramStartNoDisplay, SaysSoInOneLine) {
    // No DISPLAY and no platform chosen: one line instead of the toolkit's
    // platform error, and nothing written.
    const test::TempFolder tmp;
    const test::Ran r =
        test::run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM OSTRV_DATA=" + tmp.path().string() + " " +
                  test::program() + " 2>&1");
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "Vellomar: brak ekranu (zmienne DISPLAY i WAYLAND_DISPLAY są puste) — program potrzebuje pulpitu "
              "graficznego.\n");
}

}  // namespace
}  // namespace vm