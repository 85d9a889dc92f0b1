#pragma once
// Qt's own texts (the question boxes' buttons, the save dialog's labels) in Russian, like every
// text of the program, whatever the user's locale.
class QCoreApplication;

namespace frontend::qt {

// Loads Qt's Russian translation (qtbase_ru from Qt's translations folder; Debian's
// qt6-translations-l10n) into `app`. Says on standard error when it is missing, and the dialogs
// then stay in English.
bool installRussianQtTexts(QCoreApplication& app);

}  // namespace frontend::qt
