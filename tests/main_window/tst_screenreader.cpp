#include "main_window/Announcer.h"
#include "main_window/Form1.h"
#include "main_window/Form1Design.h"
#include "support/LessonWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The main window as a screen reader meets it: its accessible tree, and the announcements that
// confirm the lessons. What the screen reader then says is heard by the end-to-end case
// e2e_screen_reader, which also checks that a typed letter's move of the focus goes unread.
class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachWayOfPressingIsConfirmedOnce_data();
    void eachWayOfPressingIsConfirmedOnce();
    void confirmationWaitsForTheSound();
    void announcementIsANotificationInAStatusBar();
    void invitationLastsUntilTheFirstLesson();
    void invitationIsAnnouncedOnActivationWithNewerQt();

private:
    QPushButton* button(const char* name) const { return m_window->form->findChild<QPushButton*>(QString::fromLatin1(name)); }

    QTemporaryDir m_lessons;
    std::unique_ptr<support::LessonWindow> m_window;
    // What the window has announced and the test has not yet taken in.
    QStringList m_announced;
};

namespace {

// Every lesson sound lasts this long: long enough that a confirmation spoken over it would show.
constexpr int kSoundRate = 8000;
constexpr int kSoundFrames = kSoundRate / 10;

} // namespace

void TestScreenReader::initTestCase()
{
    QVERIFY(support::writeLessons(m_lessons, kSoundFrames, kSoundRate));
}

void TestScreenReader::init()
{
    m_window = std::make_unique<support::LessonWindow>(m_lessons.path());
    QVERIFY(QTest::qWaitForWindowActive(m_window->form.get()));
    auto* announcer = m_window->form->findChild<Announcer*>();
    QVERIFY(announcer);
    connect(announcer, &Announcer::announced, this, [this](const QString& text) { m_announced << text; });
    m_announced.clear();
}

void TestScreenReader::cleanup()
{
    QVERIFY2(m_window->errors.errors().empty(), qPrintable(m_window->errors.describe()));
    m_window.reset();
}

void TestScreenReader::eachWayOfPressingIsConfirmedOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("typed letter") << "typed";
    QTest::newRow("Space on the focused key") << "space";
    QTest::newRow("Return on the focused key") << "return";
}

void TestScreenReader::eachWayOfPressingIsConfirmedOnce()
{
    QFETCH(QString, how);
    QPushButton* c = button("Command6");
    const auto press = [&] {
        if (how == "click")
            QTest::mouseClick(c, Qt::LeftButton);
        else if (how == "typed")
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
        else
            QTest::keyClick(c, how == "space" ? Qt::Key_Space : Qt::Key_Return);
    };
    if (how == "space" || how == "return")
        c->setFocus();
    const QString confirmation = QStringLiteral("الحرف C، Cat، قطة");

    press();
    QTRY_COMPARE(m_announced, QStringList{confirmation});
    m_announced.clear();
    // The same lesson again is confirmed again, once.
    press();
    QTRY_COMPARE(m_announced, QStringList{confirmation});
    m_announced.clear();
    QTest::qWait(300);
    QCOMPARE(m_announced, QStringList());
    QCOMPARE(m_window->sound.log().plays().size(), size_t(2));
}

void TestScreenReader::confirmationWaitsForTheSound()
{
    // Spoken during the sound, the words would cover it: nothing is said as the sound starts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
    QCOMPARE(m_announced, QStringList());
    // A newer lesson before the confirmation replaces it: only the lesson heard last is confirmed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QCOMPARE(m_announced, QStringList());
    QTRY_COMPARE(m_announced, QStringList{QStringLiteral("الحرف Q، Queen، ملكة")});
    m_announced.clear();

    // A sound that cannot be read plays nothing: the confirmation does not wait for it.
    QFile::rename(m_lessons.filePath("b.wav"), m_lessons.filePath("b.moved"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
    QFile::rename(m_lessons.filePath("b.moved"), m_lessons.filePath("b.wav"));
    QTRY_COMPARE(m_announced, QStringList{QStringLiteral("الحرف B، Ball، كرة")});
    m_announced.clear();

    // A picture that cannot be loaded is no lesson, and nothing is confirmed.
    QFile::rename(m_lessons.filePath("Z.jpg"), m_lessons.filePath("Z.moved"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    QFile::rename(m_lessons.filePath("Z.moved"), m_lessons.filePath("Z.jpg"));
    QCOMPARE(m_window->errors.errors().size(), size_t(1));
    m_window->errors.clear();
    QTest::qWait(300);
    QCOMPARE(m_announced, QStringList());
}

void TestScreenReader::announcementIsANotificationInAStatusBar()
{
    // Orca 43 speaks a notification as it is shown, and one inside a status bar as its text alone.
    QTest::mouseClick(button("Command6"), Qt::LeftButton);
    QTRY_COMPARE(m_announced.size(), qsizetype(1));
    auto* announcer = m_window->form->findChild<Announcer*>();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(bar->role(), QAccessible::StatusBar);
    QCOMPARE(bar->childCount(), 1);
    QAccessibleInterface* notice = bar->child(0);
    QCOMPARE(notice->role(), QAccessible::Notification);
    QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("الحرف C، Cat، قطة"));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Orca 48 speaks a notification shown with its role's name: Qt 6.8 announces the text alone.
    static QStringList sent;
    sent.clear();
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (event->type() == QAccessible::Announcement)
            sent << static_cast<QAccessibleAnnouncementEvent*>(event)->message();
    });
    QAccessible::setActive(true);
    QTest::mouseClick(button("Command6"), Qt::LeftButton);
    QTRY_COMPARE(m_announced.size(), qsizetype(2));
    QAccessible::installUpdateHandler(nullptr);
    QCOMPARE(sent, QStringList{QStringLiteral("الحرف C، Cat، قطة")});
    QVERIFY(notice->state().invisible);
#else
    QVERIFY(!notice->state().invisible);
#endif
    // It takes no focus and hides nothing: the window looks as it did.
    QCOMPARE(announcer->focusPolicy(), Qt::NoFocus);
    QVERIFY(announcer->size().isEmpty());
}

void TestScreenReader::invitationLastsUntilTheFirstLesson()
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_window->form.get());
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(m_window->form->findChild<QWidget*>("Pic1"));
    QVERIFY(window->text(QAccessible::Description).startsWith(QStringLiteral("اضغط حرفًا")));
    QCOMPARE(frame->text(QAccessible::Description), window->text(QAccessible::Description));
    QTest::mouseClick(button("Command8"), Qt::LeftButton);
    // Read with the window each time it is activated, it would invite a press already made.
    QCOMPARE(window->text(QAccessible::Description), QString());
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("صورة الدرس، تفاحة، Apple"));
    QCOMPARE(frame->text(QAccessible::Description), QStringLiteral("الحرف A"));
}

QTEST_MAIN(TestScreenReader)
void TestScreenReader::invitationIsAnnouncedOnActivationWithNewerQt()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    QSKIP("with Qt before 6.8 the screen reader reads the invitation from the window's description");
#else
    const auto activateAnotherWindowAndBack = [this] {
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_window->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window->form.get()));
    };
    activateAnotherWindowAndBack();
    QCOMPARE(m_announced.size(), 1);
    QVERIFY(m_announced.takeFirst().startsWith(QStringLiteral("اضغط حرفًا")));

    QTest::mouseClick(button("Command8"), Qt::LeftButton);
    QTRY_COMPARE(m_announced.size(), 1);
    m_announced.clear();
    activateAnotherWindowAndBack();
    QCOMPARE(m_announced, QStringList());
#endif
}

#include "tst_screenreader.moc"
