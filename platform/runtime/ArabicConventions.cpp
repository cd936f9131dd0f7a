#include "platform/runtime/ArabicConventions.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

bool installArabicConventions()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // qtbase alone holds the standard buttons and dialogs; the catalogue of all modules costs more
    // to load at start.
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

} // namespace platform
