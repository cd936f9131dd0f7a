#pragma once

// Takes what the process writes on stderr (file descriptor 2, from any thread) for the scope's
// life, so that a test counts the lines whoever looks after the computer would read. What it took
// goes on to the real stderr when the scope ends, so the test's log loses nothing.

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <unistd.h>

namespace support {

class CapturedStderr {
public:
    CapturedStderr()
        : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        if (m_file)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~CapturedStderr()
    {
        const QByteArray taken = text();
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        if (m_file)
            std::fclose(m_file);
        // Should the real stderr refuse it, there is nowhere left to say so.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, taken.constData(), size_t(taken.size()));
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // The lines written so far that start with `prefix`, without their line ends.
    QList<QByteArray> lines(const QByteArray& prefix) const
    {
        QList<QByteArray> found;
        for (const QByteArray& line : text().split('\n')) {
            if (line.startsWith(prefix))
                found << line;
        }
        return found;
    }

private:
    // Read with pread, which leaves the offset the writers share where it is.
    QByteArray text() const
    {
        std::fflush(stderr);
        QByteArray all;
        if (!m_file)
            return all;
        char block[4096];
        ssize_t got = 0;
        while ((got = ::pread(::fileno(m_file), block, sizeof block, off_t(all.size()))) > 0)
            all.append(block, qsizetype(got));
        return all;
    }

    std::FILE* m_file;
    int m_saved = -1;
};

} // namespace support
