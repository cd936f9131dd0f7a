/*
 * Starts the program: it readies what precedes Qt, builds the application with its names, version
 * and desktop file name, registers the main window and shows it, then runs the event loop.
 */
#include "ApplicationId.h"
#include "main_window/Form1.h"
#include "platform/runtime/Application.h"

int main(int argc, char** argv)
{
    // Built first, because the application takes it as its first argument.
    platform::BeforeQt beforeQt(argc, argv);
    platform::Application app(beforeQt, argc, argv,
                              {.latin = QStringLiteral("Tarbalun"),
                               .shown = QStringLiteral("طربلون"),
                               .version = QStringLiteral("1.00"),
                               .desktopFileName = QString::fromLatin1(ApplicationId)});
    Form1 form;
    app.setMainWindow(form);
    form.Show();
    return platform::Application::exec();
}
