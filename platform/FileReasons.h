#pragma once

// Why a file the program reads cannot be had, in the user's language, for the lines and boxes that
// name the file: every room that opens its files through OpenedFile.h gives the same reasons for
// the same faults.

#include <QString>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform {

// The reason an open() or fstat() failed with `error`; the system's English text follows as detail
// for whoever reads it to a technician.
inline QString openFailureReason(int error)
{
    const QString english = QString::fromLocal8Bit(std::strerror(error));
    QString reason;
    switch (error) {
    case ENOENT: reason = QStringLiteral("الملف غير موجود"); break;
    case EACCES:
    case EPERM: reason = QStringLiteral("لا إذن بقراءة الملف أو بدخول مجلده"); break;
    case ELOOP: reason = QStringLiteral("الرابط الرمزي يدور في حلقة ولا يصل إلى ملف"); break;
    case ENOTDIR: reason = QStringLiteral("جزء من المسار ليس مجلدًا"); break;
    case ENAMETOOLONG: reason = QStringLiteral("المسار أطول مما يقبله النظام"); break;
    case EISDIR: reason = QStringLiteral("المسار مجلد لا ملف"); break;
    default: reason = QStringLiteral("تعذّر فتح الملف"); break;
    }
    return QStringLiteral("%1 (%2)").arg(reason, english);
}

// The reason a file opened with status `mode` is no file to read: a directory, or a device, pipe or
// socket, which could hold the reader until something writes to it.
inline QString notRegularFileReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("المسار مجلد لا ملف");
    return QStringLiteral("المسار ليس ملفًا عاديًا (جهاز أو أنبوب أو مقبس)");
}

} // namespace platform
