// Why an image could not be read, in the user's words, from what the
// toolkit's reader says after a failed read:
//
//   QImageReader reader(path);
//   const QSize size = reader.size();   // the header's size, before the read forgets it
//   QImage img = reader.read();
//   if (img.isNull()) say("Nie udało się wczytać obrazu:\n" + path + "\n\n" + thumbs::image_refusal(reader, size));
//
// "plik nie istnieje", "plik jest pusty", "to nie jest obraz w obsługiwanym
// formacie (…)", "obraz jest zbyt duży (W × H px, ponad N MB w pamięci)",
// "plik obrazu jest uszkodzony albo ucięty", "nie można odczytać pliku".
// Any thread (the thumbnail workers use it too).
#pragma once

#include <QSize>
#include <QString>

class QImageReader;

namespace vm::thumbs {

// `size`: what reader.size() said before the read (invalid when unknown).
QString image_refusal(const QImageReader& reader, QSize size);

}  // namespace vm::thumbs
