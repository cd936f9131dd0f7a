/*
 * Holds the skin's style sheet, read once from the program's resources. Invoke checks the dispatch
 * identifier, the argument count and the argument type, then applySkin finds the window through
 * the handle registry and sets the style sheet on it. Each failure raises a PlatformError that
 * names the call and the reason.
 */
#include "platform/forms/Skin.h"

#include "platform/Diagnostics.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QWidget>

namespace platform {
namespace {

QString loadSkinData()
{
    // Every skin object holds the same skin; the style sheet is read once per process.
    static const QString data = [] {
        QFile file(QStringLiteral(":/skin/skin.qss"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }();
    return data;
}

QString hex(DispId id)
{
    // The cast to quint32 keeps a negative identifier from printing a minus sign: -1 prints as
    // 0xFFFFFFFF.
    return QStringLiteral("0x") + QString::number(quint32(id), 16).toUpper();
}

} // namespace

Skin::Skin(QObject* parent)
    : QObject(parent)
    , m_styleSheet(loadSkinData())
{
    setObjectName(QStringLiteral("Skin"));
}

Variant Skin::Invoke(DispId member, const VariantArgs& args)
{
    const QString call = QStringLiteral("استدعاء محرك الواجهات (المعرّف %1)").arg(hex(member));
    if (member != kApplySkin)
        throw PlatformError(call, QStringLiteral("المعرّف غير معروف"));
    if (args.size() != 1)
        throw PlatformError(call, QStringLiteral("عدد الوسائط %1، والمطلوب وسيط واحد").arg(args.size()));
    // The type is checked before toInt, because std::get would throw std::bad_variant_access on an
    // empty Variant.
    if (args.front().type() != VT_I4)
        throw PlatformError(call, QStringLiteral("نوع الوسيط %1، والمطلوب VT_I4").arg(int(args.front().type())));
    applySkin(args.front().toInt());
    return {};
}

void Skin::applySkin(HWND handle)
{
    QWidget* window = windowFromHandle(handle);
    // A handle that was never given out and one whose window has been destroyed both arrive here
    // as nullptr.
    if (!window)
        throw PlatformError(QStringLiteral("تطبيق الواجهة على النافذة %1").arg(handle),
                            QStringLiteral("لا توجد نافذة بهذا المقبض"));
    if (m_styleSheet.isEmpty())
        throw PlatformError(QStringLiteral("تطبيق الواجهة"), QStringLiteral("بيانات الواجهة مفقودة من البرنامج"));
    qCDebug(log::forms) << "skin applied to" << window->objectName();
    window->setProperty(kSkinnedProperty, true);
    // The style sheet reaches every control below the window, the ones made later included.
    window->setStyleSheet(m_styleSheet);
}

} // namespace platform
