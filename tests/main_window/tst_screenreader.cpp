#include "main_window/Announcer.h"
#include "main_window/Form1.h"
#include "main_window/LetterCatalogue.h"
#include "support/Fixtures.h"
#include "support/RecordingAudioOutput.h"
#include "support/SoundFiles.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The main window as a screen reader is told of it: the events that reach the accessibility
// layer, caught where the platform's bridge would pass them on to the screen reader.
class TestScreenReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachWayOfPressingIsConfirmedOnce_data();
    void eachWayOfPressingIsConfirmedOnce();
    void confirmationWaitsForTheSound();
    void typedLetterMovesTheFocusQuietly();
    void invitationLastsUntilTheFirstLesson();

private:
    struct Event {
        QAccessible::Event type;
        QObject* object;
        QString name;
    };

    QPushButton* button(const char* name) const { return m_form->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // The texts of the notifications shown since the last call.
    QStringList takeAnnouncements();
    int focusEventsFor(const QObject* object) const;

    static void record(QAccessibleEvent* event);
    static inline std::vector<Event> s_events;

    QTemporaryDir m_lessons;
    std::unique_ptr<support::ScopedApplicationDirectory> m_directory;
    std::unique_ptr<support::ScopedRecordingOutput> m_sound;
    std::unique_ptr<support::ScopedErrorRecorder> m_errors;
    std::unique_ptr<Form1> m_form;
};

namespace {

// Every lesson sound lasts this long: long enough that a confirmation spoken over it would show.
constexpr int kSoundRate = 8000;
constexpr int kSoundFrames = kSoundRate * 3 / 10;

} // namespace

void TestScreenReader::record(QAccessibleEvent* event)
{
    QAccessibleInterface* accessible = event->accessibleInterface();
    s_events.push_back({event->type(), event->object(), accessible ? accessible->text(QAccessible::Name) : QString()});
}

QStringList TestScreenReader::takeAnnouncements()
{
    QStringList texts;
    for (const Event& event : s_events) {
        if (event.type == QAccessible::ObjectShow && event.object && event.object->parent()
            && qobject_cast<Announcer*>(event.object->parent())) {
            QAccessibleInterface* notice = QAccessible::queryAccessibleInterface(event.object);
            if (notice->role() == QAccessible::Notification)
                texts << event.name;
        }
    }
    s_events.clear();
    return texts;
}

int TestScreenReader::focusEventsFor(const QObject* object) const
{
    return int(std::count_if(s_events.begin(), s_events.end(), [object](const Event& event) {
        return event.type == QAccessible::Focus && event.object == object;
    }));
}

void TestScreenReader::initTestCase()
{
    QVERIFY(m_lessons.isValid());
    for (int i = 0; i < 26; ++i) {
        const LetterEntry& entry = kLetterCatalogue[size_t(i)];
        QVERIFY(support::writeJpeg(m_lessons.filePath(entry.pictureFile()), support::filledImage(QSize(16, 16), Qt::white)));
        QVERIFY(support::writeWav16(m_lessons.filePath(entry.soundFile()), support::distinctSamples(kSoundFrames, 1, i),
                                    kSoundRate));
    }
    // As when a screen reader listens: without one, Qt sends no events at all.
    QAccessible::setActive(true);
    QAccessible::installUpdateHandler(&TestScreenReader::record);
}

void TestScreenReader::init()
{
    m_directory = std::make_unique<support::ScopedApplicationDirectory>(m_lessons.path());
    m_sound = std::make_unique<support::ScopedRecordingOutput>();
    m_errors = std::make_unique<support::ScopedErrorRecorder>();
    m_form = std::make_unique<Form1>();
    m_form->Show();
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    s_events.clear();
}

void TestScreenReader::cleanup()
{
    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
    m_form.reset();
    m_errors.reset();
    m_sound.reset();
    m_directory.reset();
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
    QTRY_COMPARE(takeAnnouncements(), QStringList{confirmation});
    // The same lesson again is confirmed again, once.
    press();
    QTRY_COMPARE(takeAnnouncements(), QStringList{confirmation});
    QTest::qWait(400);
    QCOMPARE(takeAnnouncements(), QStringList());
    QCOMPARE(m_sound->log().plays().size(), size_t(2));
}

void TestScreenReader::confirmationWaitsForTheSound()
{
    // Spoken during the sound, the words would cover it: nothing is said as the sound starts.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
    QCOMPARE(takeAnnouncements(), QStringList());
    // A newer lesson before the confirmation replaces it: only the lesson heard last is confirmed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QCOMPARE(takeAnnouncements(), QStringList());
    QTRY_COMPARE(takeAnnouncements(), QStringList{QStringLiteral("الحرف Q، Queen، ملكة")});

    // A sound that cannot be read plays nothing: the confirmation does not wait for it.
    QFile::rename(m_lessons.filePath("b.wav"), m_lessons.filePath("b.moved"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
    QFile::rename(m_lessons.filePath("b.moved"), m_lessons.filePath("b.wav"));
    QTRY_COMPARE(takeAnnouncements(), QStringList{QStringLiteral("الحرف B، Ball، كرة")});

    // A picture that cannot be loaded is no lesson, and nothing is confirmed.
    QFile::rename(m_lessons.filePath("Z.jpg"), m_lessons.filePath("Z.moved"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    QFile::rename(m_lessons.filePath("Z.moved"), m_lessons.filePath("Z.jpg"));
    QCOMPARE(m_errors->errors().size(), size_t(1));
    m_errors->clear();
    QTest::qWait(500);
    QCOMPARE(takeAnnouncements(), QStringList());
}

void TestScreenReader::typedLetterMovesTheFocusQuietly()
{
    // The key's own reading would say the lesson's words over its sound, and again before the
    // confirmation: the focus moves to the typed letter's key without telling the screen reader.
    QPushButton* c = button("Command6");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C);
    QCOMPARE(QApplication::focusWidget(), c);
    QCOMPARE(focusEventsFor(c), 0);
    // Moving by Tab is announced as ever.
    QTest::keyClick(c, Qt::Key_Tab);
    QCOMPARE(focusEventsFor(button("Command7")), 1);
    QTRY_COMPARE(takeAnnouncements(), QStringList{QStringLiteral("الحرف C، Cat، قطة")});
}

void TestScreenReader::invitationLastsUntilTheFirstLesson()
{
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_form.get());
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(m_form->findChild<QWidget*>("Pic1"));
    QVERIFY(window->text(QAccessible::Description).startsWith(QStringLiteral("اضغط حرفًا")));
    QCOMPARE(frame->text(QAccessible::Description), window->text(QAccessible::Description));
    QTest::mouseClick(button("Command8"), Qt::LeftButton);
    // Read with the window each time it is activated, it would invite a press already made.
    QCOMPARE(window->text(QAccessible::Description), QString());
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("صورة الدرس، تفاحة، Apple"));
    QCOMPARE(frame->text(QAccessible::Description), QStringLiteral("الحرف A"));
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
