// Qt's own Polish catalogue, so that the toolkit's standard texts (Yes, No,
// Cancel and Save of message boxes, OK and Cancel of dialogs, the context
// menu of text fields) read in Polish beside the program's own texts.
//
// The catalogue "qtbase_pl" is looked for, in order, in Qt's translations
// folder, in "translations" inside the program's base folder (where a
// packaged program carries its copy of the toolkit), then in its "assets"
// and "i18n" folders. The program ships a small catalogue of its own in
// assets/ (made by scripts/make-qm.py) for systems without Qt's.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <string_view>

class QCoreApplication;
class QObject;
class QTranslator;

namespace vm::i18n {

inline constexpr std::string_view LANG = "pl";
// "qtbase_" followed by LANG.
QString catalogue();

// The program's base folder: the folder of the packaged program, or, run
// from sources, the source folder that holds gui/ (found above the program).
std::filesystem::path base_folder();
// The search folders in order; an unknown folder is an empty text.
QStringList dirs();

// Loads the catalogue into the application (default: the running one) once
// per process. Whether it is installed; false without an application.
bool install(QCoreApplication* app = nullptr);

// The first search folder that gives the catalogue: a translator owned by
// `owner`, loaded but not installed, and the folder it came from; null when
// no folder has it.
QTranslator* load_first(QObject* owner, const QStringList& folders, QString* from = nullptr);

}  // namespace vm::i18n
