// Copy, cut, copy with a base point and paste (the clipboard's side of the
// canvas); a paste at the cursor hands over to the insert command
// (insert.cpp).
#include "gui/canvas/clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

#include "core/edit/clip.h"
#include "core/geom/num.h"
#include "core/model/dimstyle.h"
#include "core/model/finite_entity.h"
#include "engine/commands/entity_cmds.h"
#include "engine/commands/settings_scope.h"
#include "engine/insert.h"
#include "engine/qt/undo_adapter.h"
#include "engine/value_text.h"
#include "gui/canvas/canvas.h"
#include "gui/canvas/insert_run.h"
#include "gui/canvas/registry.h"
#include "gui/canvas/snapping.h"

namespace vm::canvas {

namespace {

const QString MIME_Q = QString::fromUtf8(clip::MIME.data(), static_cast<qsizetype>(clip::MIME.size()));

std::string count(std::size_t n) { return num::int_text(static_cast<long long>(n)); }

std::string xy(Pt p) { return "(" + dimstyle::fmt_value(p.x) + "; " + dimstyle::fmt_value(p.y) + ")"; }

// `_clip_ids`: the selected ids that exist and go on the clipboard.
std::vector<int> clip_ids(const Canvas& c) {
    std::vector<int> ids;
    for (int id : c.selected)
        if (const Entity* e = c.doc.entities.get(id); e && clip::copyable(e->class_name())) ids.push_back(id);
    return ids;
}

// `_clip_put`: the copyable selection on the clipboard; the number put, or
// 0 after showing the packer's message.
std::size_t clip_put(Canvas& c, std::optional<Pt> base = std::nullopt) {
    const std::vector<int> ids = clip_ids(c);
    std::string text;
    try {
        text = clip::pack(c.doc, ids, base);
    } catch (const clip::ClipError& e) {
        c.say(e.what());
        return 0;
    }
    auto* md = new QMimeData();
    md->setData(MIME_Q, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    QGuiApplication::clipboard()->setMimeData(md);
    return ids.size();
}

void end_running(Canvas& c) {
    if (c.cmd.tool) c.cancel(true);
}

void copybase_at(Canvas& c, Pt p) {
    c.cmd.tool.reset();
    if (const std::size_t n = clip_put(c, p))
        c.say("Skopiowano do schowka: " + count(n) + " obj., punkt bazowy " + xy(p) + "  ·  Ctrl+V — wklej");
    c.update();
}

}  // namespace

bool clip_copy(Canvas& c) {
    end_running(c);
    const std::size_t n = clip_put(c);
    if (n == 0) return false;
    c.say("Skopiowano do schowka: " + count(n) +
          " obj.  ·  Ctrl+V — wklej (też w innym rysunku), Ctrl+Shift+V — w tym samym miejscu");
    return true;
}

bool clip_cut(Canvas& c) {
    end_running(c);
    const std::vector<int> ids = clip_ids(c);
    const std::size_t n = clip_put(c);
    if (n == 0) return false;
    qt_undo::push(c.undo, std::make_unique<DeleteEntitiesCmd>(c.doc, ids, "Wytnij"));
    c.set_selection({});
    c.say("Wycięto do schowka: " + count(n) + " obj.  ·  Ctrl+V — wklej (też w innym rysunku)  ·  Ctrl+Z — cofnij");
    return true;
}

void start_copybase(Canvas& c) {
    end_running(c);
    if (clip_ids(c).empty()) {
        c.say("Nic do skopiowania — zaznacz obiekty (klik albo okno), potem Ctrl+Shift+C.");
        return;
    }
    c.cmd.tool = "copybase";
    c.say(
        "KOPIUJ Z PUNKTEM BAZOWYM: wskaż punkt, za który chcesz potem trzymać wklejane obiekty (np. narożnik "
        "albo środek otworu)  ·  Esc — anuluj");
    c.update();
}

bool clip_available() {
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    return md && md->hasFormat(MIME_Q);
}

bool clip_paste(Canvas& c, bool orig) {
    const QMimeData* md = QGuiApplication::clipboard()->mimeData();
    if (!md || !md->hasFormat(MIME_Q)) {
        c.say("W schowku nie ma obiektów rysunku — zaznacz obiekty i Ctrl+C (albo Ctrl+X).");
        return false;
    }
    const QByteArray bytes = md->data(MIME_Q);
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)QString(utf8(bytes));
    if (utf8.hasError()) {
        c.say("Dane w schowku nie są poprawnym tekstem UTF-8.");
        return false;
    }
    clip::Unpacked u;
    try {
        u = clip::unpack(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const UserError& e) {
        c.say(e.what());
        return false;
    }
    // The clip's layers stay even when the placement is then cancelled; a
    // placement takes them back with its undo, and so the scale it picks.
    auto scope = std::make_shared<SettingsScope>(c.doc);
    clip::ensure_layers(c.doc, u);
    c.doc.notify();
    if (!orig) {
        // What the user changes while the paste waits for its place (a
        // scale picked, a dimension style) is theirs, not the paste's.
        scope->pause();
        std::vector<EntityPtr> local = clip::to_local(u);
        std::vector<int> ids = u.ids;
        u.ents.clear();
        u.ids.clear();
        start_insert(c, std::move(local), "ze schowka", true, true, std::move(ids), std::move(scope));
        if (c.cmd.tool == "insert") insert_state(c).clip = std::move(u);
        return true;
    }
    end_running(c);
    for (const EntityPtr& e : u.ents)
        if (!within_drawing(*e)) {
            c.say(std::string(insert::OUT_OF_RANGE));
            return false;
        }
    const bool was_empty = c.doc.entities.size() == 0;
    const std::vector<EntityPtr> pasted = u.ents;
    qt_undo::push(c.undo, scope->carry(std::make_unique<AddEntitiesCmd>(c.doc, pasted, "Wklej w to samo miejsce",
                                                                         clip::paste_remap(u, pasted))));
    clip::apply_scale(c.doc, u, was_empty);
    scope->close();
    c.doc.notify();
    std::vector<int> ids;
    for (const EntityPtr& e : pasted) ids.push_back(e->id);
    c.set_selection(ids);
    c.say("Wklejono " + count(pasted.size()) + " obj. w to samo miejsce — zostały zaznaczone (M — przesuń)" +
          clip::intake_note(u));
    return true;
}

void install_clipboard(Registry& r) {
    r.on_input(INPUT_COPYBASE, [](Canvas& c, const std::string& t) {
        if (c.cmd.tool != "copybase") return false;
        if (const auto p = value_text::parse_xy(t))
            copybase_at(c, *p);
        else
            c.say("Wskaż punkt bazowy myszą albo wpisz x;y (np. 0;0) i Enter  ·  Esc — anuluj");
        return true;
    });
    r.on_press(POINTER_COMMAND, [](Canvas& c, const PointerEvent& e) {
        if (c.cmd.tool != "copybase" || e.button != Qt::LeftButton) return false;
        copybase_at(c, tool_cursor_point(c));
        return true;
    });
    r.on_cursor("copybase", [](Canvas&) {
        tool::CursorRule rule;
        rule.snap = true;
        return rule;
    });
}

}  // namespace vm::canvas
