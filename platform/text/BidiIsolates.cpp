#include "platform/text/BidiIsolates.h"

#include <algorithm>

namespace platform {
namespace {

constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);

bool isStrongRightToLeft(QChar c)
{
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}

bool isStrongLeftToRight(QChar c)
{
    return c.direction() == QChar::DirL;
}

// A run may start with a path's first character but not with the punctuation that joins it to
// the sentence, and it ends before the sentence's own punctuation.
bool mayStartRun(QChar c)
{
    return isStrongLeftToRight(c) || c.isDigit() || QStringLiteral("/\\~._-").contains(c);
}

bool mayEndRun(QChar c)
{
    return isStrongLeftToRight(c) || c.isDigit() || QStringLiteral("/\\_-").contains(c);
}

QString isolateRuns(const QString& text)
{
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        // A run: no strong right-to-left character and no line break, at least one Latin letter.
        qsizetype end = i;
        while (end < text.size() && !isStrongRightToLeft(text[end]) && text[end] != QLatin1Char('\n'))
            ++end;
        qsizetype first = i;
        while (first < end && !mayStartRun(text[first]))
            ++first;
        qsizetype last = end;
        while (last > first && !mayEndRun(text[last - 1]))
            --last;
        const QStringView run = QStringView(text).mid(first, last - first);
        if (std::any_of(run.begin(), run.end(), isStrongLeftToRight)) {
            result += QStringView(text).mid(i, first - i);
            result += kLeftToRightIsolate + run.toString() + kPopDirectionalIsolate;
            result += QStringView(text).mid(last, end - last);
        } else {
            result += QStringView(text).mid(i, end - i);
        }
        // The right-to-left stretch (or line break) up to the next run.
        i = end;
        while (i < text.size() && (isStrongRightToLeft(text[i]) || text[i] == QLatin1Char('\n')))
            result += text[i++];
    }
    return result;
}

} // namespace

QString isolateLeftToRight(const QString& text)
{
    QString result;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QChar(0x00AB), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QChar(0x00BB), open + 1);
        if (close < 0) {
            result += isolateRuns(text.mid(i));
            break;
        }
        result += isolateRuns(text.mid(i, open + 1 - i));
        result += kFirstStrongIsolate + text.mid(open + 1, close - open - 1) + kPopDirectionalIsolate;
        result += QChar(0x00BB);
        i = close + 1;
    }
    return result;
}

} // namespace platform
