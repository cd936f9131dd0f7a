#include "platform/runtime/HeldKeys.h"

#include <QKeyEvent>
#include <QtTest>

// Key events as the X server and Qt give them: each a type (P press, R release, O the shortcut
// override Qt sends before a press), the key's scan code, the instant, and "*" where Qt marked it
// as a repeat. The verdicts say which ones the filter drops (x) and lets through (-).
namespace {

QEvent::Type eventType(QChar kind)
{
    if (kind == u'P')
        return QEvent::KeyPress;
    if (kind == u'R')
        return QEvent::KeyRelease;
    return QEvent::ShortcutOverride;
}

} // namespace

class TestHeldKeys : public QObject {
    Q_OBJECT
private slots:
    void dropsOnlyUnmarkedRepeats_data();
    void dropsOnlyUnmarkedRepeats();
};

void TestHeldKeys::dropsOnlyUnmarkedRepeats_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<QString>("verdicts");

    struct Row {
        const char* name;
        const char* events;
        const char* verdicts;
    };
    const Row rows[] = {
        {"a press and its release", "P38@100 R38@180", "--"},
        {"a held key repeating, unmarked", "P38@100 R38@760 P38@760 R38@793 O38@793 P38@793", "--x-xx"},
        {"the same key pressed again later", "R38@200 P38@201", "--"},
        {"another key at the same instant", "R38@200 P39@200 O39@200", "---"},
        {"repeats Qt marked itself", "P38@100 R38*@760 P38*@760", "---"},
        {"keys without a scan code (typed by a program)", "R0@200 P0@200", "--"},
    };
    for (const Row& row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.events) << QString::fromLatin1(row.verdicts);
}

void TestHeldKeys::dropsOnlyUnmarkedRepeats()
{
    QFETCH(QString, events);
    QFETCH(QString, verdicts);

    platform::HeldKeys keys;
    QString got;
    const QRegularExpression pattern(QStringLiteral("^([PRO])(\\d+)(\\*?)@(\\d+)$"));
    for (const QString& word : events.split(u' ')) {
        const QRegularExpressionMatch match = pattern.match(word);
        QVERIFY2(match.hasMatch(), qPrintable(word));
        const QEvent::Type type = eventType(match.captured(1).at(0));
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, match.captured(2).toUInt(), 0, 0, QStringLiteral("a"),
                        !match.captured(3).isEmpty());
        event.setTimestamp(match.captured(4).toULongLong());
        got += keys.isUnmarkedRepeat(&event) ? u'x' : u'-';
    }
    QCOMPARE(got, verdicts);
}

QTEST_MAIN(TestHeldKeys)
#include "tst_heldkeys.moc"
