#include "platform/process/Ending.h"

#include <QtTest>

#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Each row ends a child process of the test's own with the ends guarded, as the program guards
// them: what Qt says before it would exit on a lost display, and errors that reach std::terminate.
class TestEnding : public QObject {
    Q_OBJECT
private slots:
    void ends_data();
    void ends();
};

namespace {

enum class Way {
    X11Gone,
    WaylandGone,
    OtherWarning,
    Terminate,
    ThrowOnThread,
};

// Status 42: the child went on past the way it was given.
constexpr int kWentOn = 42;

[[noreturn]] void endChild(Way way)
{
    platform::guardProcessEnds();
    switch (way) {
    case Way::X11Gone:
        qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        break;
    case Way::WaylandGone:
        qWarning("The Wayland connection broke. Did the Wayland compositor die?");
        break;
    case Way::OtherWarning:
        qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
        break;
    case Way::Terminate:
        std::terminate();
    case Way::ThrowOnThread:
        std::thread([] { throw std::runtime_error("the reader's state is gone"); }).join();
        break;
    }
    std::fflush(nullptr);
    std::_Exit(kWentOn);
}

} // namespace

void TestEnding::ends_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<int>("status");
    // What the one line for the user holds; empty: there is no such line.
    QTest::addColumn<QString>("said");

    QTest::newRow("X11 gone") << Way::X11Gone << 1 << QStringLiteral("خادم العرض");
    QTest::newRow("Wayland gone") << Way::WaylandGone << 1 << QStringLiteral("خادم العرض");
    QTest::newRow("another warning goes on") << Way::OtherWarning << kWentOn << QString();
    QTest::newRow("terminate") << Way::Terminate << 1 << QStringLiteral("خطأ داخلي");
    QTest::newRow("an error escapes a thread") << Way::ThrowOnThread << 1
                                               << QStringLiteral("the reader's state is gone");
}

void TestEnding::ends()
{
    QFETCH(Way, way);
    QFETCH(int, status);
    QFETCH(QString, said);

    int pipeEnds[2];
    QVERIFY(::pipe(pipeEnds) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Qt Test's own message handler, which the guard passes other messages to, writes to stdout.
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        endChild(way);
    }
    ::close(pipeEnds[1]);
    QByteArray written;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, n);
    ::close(pipeEnds[0]);
    int childStatus = 0;
    QCOMPARE(::waitpid(child, &childStatus, 0), child);

    const QString text = QString::fromUtf8(written);
    QVERIFY2(WIFEXITED(childStatus), qPrintable(QStringLiteral("the child did not exit: %1").arg(text)));
    QCOMPARE(WEXITSTATUS(childStatus), status);
    const QStringList lines = text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^tarbalun: ")));
    if (said.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(text));
        // Other warnings still go out as before.
        QVERIFY2(text.contains(QLatin1String("BadWindow")), qPrintable(text));
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().contains(said), qPrintable(lines.front()));
    }
}

QTEST_GUILESS_MAIN(TestEnding)
#include "tst_ending.moc"
