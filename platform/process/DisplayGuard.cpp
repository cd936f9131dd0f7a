/*
 * Holds back Qt's messages while the display opens: the constructor puts handle in place of the
 * current message handler, and handle keeps each non-fatal message in a heap list. A fatal message
 * ends the process there. The destructor restores the previous handler first, then replays the
 * held messages through it in arrival order and frees the list.
 */
#include "platform/process/DisplayGuard.h"

#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

struct HeldWarning {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QList<HeldWarning>* s_held = nullptr;

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Quotes the first held warning whose category starts with qt.qpa, then leaves through _Exit,
    // which runs no exit handlers and, unlike abort, raises no signal.
    if (type == QtFatalMsg) {
        // Qt's first word on the display (which one, why) goes along as detail.
        QString detail;
        for (const HeldWarning& warning : std::as_const(*s_held))
            if (warning.category.startsWith("qt.qpa")) {
                detail = warning.text.trimmed();
                break;
            }
        std::fprintf(stderr,
                     "tarbalun: لا شاشة يعرض البرنامج عليها نافذته: لم يجد خادم عرض يتصل به (المتغيّر DISPLAY "
                     "أو WAYLAND_DISPLAY فارغ أو يشير إلى خادم غير موجود)؛ شغّل البرنامج من داخل جلسة سطح "
                     "المكتب%s%s%s\n",
                     detail.isEmpty() ? "" : " (", qPrintable(detail), detail.isEmpty() ? "" : ")");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    // The context's category pointer lives only for this call, so its bytes are copied; a null one
    // is kept as empty and replayed as null.
    s_held->append({type, QByteArray(context.category ? context.category : ""), text});
}

} // namespace

DisplayGuard::DisplayGuard()
    : m_previous(qInstallMessageHandler(handle))
{
    s_held = new QList<HeldWarning>;
}

DisplayGuard::~DisplayGuard()
{
    qInstallMessageHandler(m_previous);
    for (const HeldWarning& warning : std::as_const(*s_held)) {
        const QByteArray category = warning.category;
        const QMessageLogContext context(nullptr, 0, nullptr, category.isEmpty() ? nullptr : category.constData());
        if (m_previous)
            m_previous(warning.type, context, warning.text);
        else
            qt_message_output(warning.type, context, warning.text);
    }
    delete std::exchange(s_held, nullptr);
}

} // namespace platform
