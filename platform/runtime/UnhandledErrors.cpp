/*
 * runHandler catches whatever a handler throws and turns each kind into a PlatformError. It passes
 * that error to reportUnhandledError, which writes a line to stderr and then calls the current
 * reporter. The default reporter shows a modal critical box, and replaceErrorReporter swaps it.
 */
#include "platform/runtime/UnhandledErrors.h"

#include "platform/Replaceable.h"
#include "platform/runtime/ArabicMessageBox.h"
#include "platform/text/BidiIsolates.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace platform {
namespace {

void showMessageBox(const PlatformError& error)
{
    // A parent reads the first sentence; the detail after it is for whoever looks after the computer.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QStringLiteral("لم يستطع البرنامج إتمام ما طُلب منه، ويمكنك متابعة استعماله."),
                    QMessageBox::Ok, QApplication::activeWindow());
    // The detail under the first sentence is built from failed() and reason() and isolated as one
    // left-to-right run.
    box.setInformativeText(isolateLeftToRight(
        QStringLiteral("التفاصيل: تعذّر %1.\nالسبب: %2").arg(error.failed(), error.reason())));
    prepareArabicMessageBox(box);
    box.exec();
}

Replaceable<ErrorReporter>& currentReporter()
{
    static Replaceable<ErrorReporter> reporter(showMessageBox);
    return reporter;
}

} // namespace

ErrorReporter replaceErrorReporter(ErrorReporter reporter)
{
    return currentReporter().replace(std::move(reporter));
}

void reportUnhandledError(const PlatformError& error)
{
    // stderr gets the plain texts, without the isolates that only a bidirectional display reads.
    std::fprintf(stderr, "tarbalun: %s: %s\n", qPrintable(error.failed()), qPrintable(error.reason()));
    // Flushed before the reporter runs, so the line is out even while the modal box waits.
    std::fflush(stderr);
    currentReporter()(error);
}

bool runHandler(const std::function<void()>& handler) noexcept
{
    try {
        handler();
        return true;
    } catch (const PlatformError& error) {
        reportUnhandledError(error);
    } catch (const std::bad_alloc&) {
        // bad_alloc is caught before std::exception, its base, so it gets its own reason.
        reportUnhandledError(PlatformError(QStringLiteral("إتمام العملية"), QStringLiteral("الذاكرة لا تكفي")));
    } catch (const std::exception& error) {
        reportUnhandledError(PlatformError(QStringLiteral("إتمام العملية"), QString::fromLocal8Bit(error.what())));
    } catch (...) {
        reportUnhandledError(PlatformError(QStringLiteral("إتمام العملية"), QStringLiteral("خطأ غير معروف")));
    }
    // Reached only after a catch. With noexcept and the catch-all, no exception escapes into the
    // event loop.
    return false;
}

} // namespace platform
