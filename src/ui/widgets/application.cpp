#include "ui/widgets/application.h"

#include "ui/widgets/message_box.h"
#include "ui/widgets/skin.h"

#include <QLibraryInfo>

namespace quenbo {

void showUncaughtError(const std::exception &error)
{
    showErrorMessage(QApplication::activeWindow(), QString::fromUtf8(error.what()));
}

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The desktop's theme (a dark one too) does not reach the program's own windows and
    // messages; the main window also keeps its skin when the theme changes while it is open.
    setPalette(skinPalette());
    // Without Qt's translations installed the standard texts stay in English.
    if (m_qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showUncaughtError(error);
    }
    return false;
}

}  // namespace quenbo
