#include "frontend/qt/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/Diagnostics.h"

namespace frontend::qt {

bool installRussianQtTexts(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_", folder) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    platform::warn("Qt's Russian translation (qtbase_ru.qm) is missing in " + folder.toStdString() +
                   ": Qt's own dialogs stay in English (Debian: install qt6-translations-l10n)");
    return false;
  }
  return true;
}

}  // namespace frontend::qt
