// Qt's own texts (file dialogs, standard buttons, the editor's context menu)
// in the user's language: the installers read Russian, so Russian stands in
// when the framework has no translation for the system's language.
#pragma once

#include <QLocale>

class QTranslator;

namespace t16 {

// Loads and installs the framework's translations for locale, or the Russian
// ones when there are none for it; nullptr when neither could be found. The
// translator belongs to the QApplication.
QTranslator* InstallQtTranslations(const QLocale& locale = QLocale::system());

}  // namespace t16
