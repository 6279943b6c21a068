// A save of a drawing that finds no memory. Writing a drawing builds the
// whole file in memory first; where the tab's undo history has taken what
// there was (moves of everything in a huge drawing under an address-space
// limit), every save failed, although the out-of-memory message of every
// refused step tells the user to save. So a save that runs out of memory
// asks whether to free the tab's undo history to make room (saying how many
// steps would go), frees it on yes and tries once more. What still fails is
// said in Polish, never as a bare exception name; the file on disk stays
// whole either way (backup::safe_write).
//
//   const save_room::Room room = window.history_room(tab);   // nothing to free: {}
//   try {
//       warnings = save_room::write(this, room, path, [&] { return backup::safe_export(...); });
//   } catch (const std::exception& e) {
//       boxes::critical(this, "Błąd zapisu", "Nie udało się zapisać pliku:\n" + path + "\n\n" +
//                                              save_room::failure_text(e));
//   }
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <new>
#include <string_view>

class QWidget;

namespace vm::save_room {

// The reason of a save that found no memory, in the failure's box.
inline constexpr std::string_view NO_MEMORY =
    "Za mało pamięci, by zapisać rysunek — plik na dysku jest nietknięty. Zamknij inne rysunki i zapisz ponownie.";

// What a save may free to make room: the undo history of the drawing saved.
struct Room {
    // The steps freeing would take away (0: nothing to free).
    std::function<int()> steps;
    std::function<void()> free;
};

// Asks the user whether to free the room to save `path`; frees it on yes.
// False when there is nothing to free or the answer is no.
bool offer(QWidget* parent, const Room& room, const QString& path);

// The failure's text for the user: NO_MEMORY for memory running out, else
// the error's own message.
QString failure_text(const std::exception& e);

// Runs `write`; when it runs out of memory and the user agrees to free the
// room, runs it once more. Answers what `write` answered; throws what it
// threw (std::bad_alloc too when the room stays).
template <class Write>
auto write(QWidget* parent, const Room& room, const QString& path, Write&& w) -> decltype(w()) {
    try {
        return w();
    } catch (const std::bad_alloc&) {
        // Asked outside the handler: the failed write's memory is given back
        // before the question needs any.
    }
    if (!offer(parent, room, path)) throw std::bad_alloc();
    return w();
}

}  // namespace vm::save_room
