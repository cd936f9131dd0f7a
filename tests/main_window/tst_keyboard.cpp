/*
 * Tests the main window's keyboard use and its accessible texts. initTestCase writes the lesson
 * files once into a temporary directory that every test shares. init builds a fresh LessonWindow
 * over that directory, waits until it is active, and clears the recorded sound calls so that only
 * the test's own plays count. cleanup requires that no errors were recorded before destroying the
 * window. Expected pictures and buttons come from kLetterCatalogue, and expected descriptions come
 * from the words.tsv table.
 */
#include "main_window/Form1.h"
#include "main_window/Form1Design.h"
#include "platform/forms/ImageView.h"
#include "platform/forms/PictureBox.h"
#include "support/LessonWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The main window at the keyboard and through a screen reader's eyes.
class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typedLetterRunsItsLesson_data();
    void typedLetterRunsItsLesson();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void arrowsMoveOverTheKeypad_data();
    void arrowsMoveOverTheKeypad();
    void accessibleTexts_data();
    void accessibleTexts();
    void frameDescribesItsLesson();

private:
    QPushButton* button(const QString& name) const { return m_window->form->findChild<QPushButton*>(name); }
    QString shownPicture() const;

    QTemporaryDir m_lessons;
    std::unique_ptr<support::LessonWindow> m_window;
};

namespace {

const LetterEntry& entryFor(QChar letter)
{
    // Indexes the catalogue by offset from 'A', so 'A' gives 0 and 'Z' gives 25. It holds only for
    // letters A to Z, and only while the catalogue is in alphabetical order.
    return kLetterCatalogue[size_t(letter.unicode() - 'A')];
}

// The words each letter's files are made from, read from the same table the build compiles in.
QHash<QChar, QString> lessonWords()
{
    QHash<QChar, QString> words;
    QFile file(QFINDTESTDATA("../../assets/letters/words.tsv"));
    // A file that cannot be opened gives an empty hash, which the size check of 26 in
    // accessibleTexts_data turns into a failure.
    if (!file.open(QIODevice::ReadOnly))
        return words;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        // Lines with fewer than four tab-separated fields, such as the empty last line, are
        // skipped, as are lines starting with '#'. The key is the first character of field 0, and
        // the value is fields 2 and 3 joined by the separator literal.
        if (fields.size() >= 4 && !fields[0].startsWith(QLatin1Char('#')))
            words.insert(fields[0].at(0), fields[2] + QStringLiteral("، ") + fields[3]);
    }
    return words;
}

} // namespace

void TestKeyboard::initTestCase()
{
    // Written once for the whole case. A test that moves a file must put it back.
    QVERIFY(support::writeLessons(m_lessons, 64));
}

void TestKeyboard::init()
{
    m_window = std::make_unique<support::LessonWindow>(m_lessons.path());
    // Waiting for activation ensures a focus widget exists for the key clicks.
    QVERIFY(QTest::qWaitForWindowActive(m_window->form.get()));
    m_window->sound.log().calls.clear();
}

void TestKeyboard::cleanup()
{
    QVERIFY2(m_window->errors.errors().empty(), qPrintable(m_window->errors.describe()));
    m_window.reset();
}

QString TestKeyboard::shownPicture() const
{
    // Only the file name is compared, for example "B.jpg".
    return QFileInfo(m_window->form->findChild<platform::ImageView*>("Img1")->picture().path()).fileName();
}

void TestKeyboard::typedLetterRunsItsLesson_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<bool>("shift");
    // Every letter gets two rows, plain and with Shift, for 52 in all.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        QTest::addRow("%c", letter) << QChar(letter) << false;
        QTest::addRow("Shift+%c", letter) << QChar(letter) << true;
    }
}

void TestKeyboard::typedLetterRunsItsLesson()
{
    QFETCH(QChar, letter);
    QFETCH(bool, shift);
    const LetterEntry& entry = entryFor(letter);
    // Typed while another key has the focus, the letter presses its own key as a click does.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_A + (letter.unicode() - 'A')),
                    shift ? Qt::ShiftModifier : Qt::NoModifier);

    QCOMPARE(shownPicture(), entry.pictureFile());
    QCOMPARE(m_window->sound.log().plays().size(), size_t(1));
    // The press also moves focus to the letter's own button.
    QCOMPARE(QApplication::focusWidget(), button(QString::fromLatin1(entry.button)));
}

void TestKeyboard::keysPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
}

void TestKeyboard::keysPressTheFocusedButton()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // Command7 is the B key, so each of the three keys must show B.jpg.
    QPushButton* b = button(QStringLiteral("Command7"));
    b->setFocus();
    QTest::keyClick(b, Qt::Key(key), modifiers);
    QCOMPARE(shownPicture(), QStringLiteral("B.jpg"));
    QCOMPARE(m_window->sound.log().plays().size(), size_t(1));
    // Pressing with the keyboard leaves focus on the button.
    QCOMPARE(QApplication::focusWidget(), b);
}

void TestKeyboard::arrowsMoveOverTheKeypad_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // Letters by their buttons: A Command8, B Command7, G Command2, H Command1, K Command15,
    // L Command9, V Command27, W Command28, Z Command31.
    QTest::newRow("A right: B") << "Command8" << int(Qt::Key_Right) << "Command7";
    QTest::newRow("A down: L") << "Command8" << int(Qt::Key_Down) << "Command9";
    // H is Command1 in column 7. Right goes to the key on its right on screen, Command17 (I), not
    // to the next name in number order.
    QTest::newRow("H right: I, not G") << "Command1" << int(Qt::Key_Right) << "Command17";
    QTest::newRow("H left: G") << "Command1" << int(Qt::Key_Left) << "Command2";
    QTest::newRow("L up: A") << "Command9" << int(Qt::Key_Up) << "Command8";
    QTest::newRow("K down: V") << "Command15" << int(Qt::Key_Down) << "Command27";
    // Row 2 has only four keys, so nothing on the keypad lies under V. Down leaves the keypad for
    // Exit in the command row.
    QTest::newRow("V down: Exit beneath it") << "Command27" << int(Qt::Key_Down) << "Command14";
    QTest::newRow("Z right: About") << "Command31" << int(Qt::Key_Right) << "Command10";
    QTest::newRow("About left: Z") << "Command10" << int(Qt::Key_Left) << "Command31";
    QTest::newRow("About up: P above it") << "Command10" << int(Qt::Key_Up) << "Command21";
    // At the edges the focus stays.
    QTest::newRow("A left stays") << "Command8" << int(Qt::Key_Left) << "Command8";
    QTest::newRow("A up stays") << "Command8" << int(Qt::Key_Up) << "Command8";
    QTest::newRow("K right stays") << "Command15" << int(Qt::Key_Right) << "Command15";
    // W is in the last row, so nothing lies beneath it.
    QTest::newRow("W down stays") << "Command28" << int(Qt::Key_Down) << "Command28";
    QTest::newRow("Exit right stays") << "Command14" << int(Qt::Key_Right) << "Command14";
}

void TestKeyboard::arrowsMoveOverTheKeypad()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    button(from)->setFocus();
    QTest::keyClick(button(from), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    // Moving presses nothing.
    QVERIFY(m_window->sound.log().plays().empty());
}

void TestKeyboard::accessibleTexts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    const QHash<QChar, QString> words = lessonWords();
    // Twenty-six entries means the table was read and holds one entry per letter.
    QCOMPARE(words.size(), 26);
    // One row per catalogue entry: the accessible name is the letter alone, and the description is
    // that letter's words from the table.
    for (const LetterEntry& entry : kLetterCatalogue)
        QTest::newRow(entry.button) << QString::fromLatin1(entry.button) << QString(QChar(entry.letter))
                                    << words.value(QChar(entry.letter));
    // clang-format off
    // The empty frame invites a press, in the words the skin draws in it.
    const QString invitation = QStringLiteral("اضغط حرفًا من الحروف لترى صورته وتسمع صوته");
    QTest::newRow("Form1") << "Form1" << "برنامج تعليم طربلون" << invitation;
    QTest::newRow("Pic1") << "Pic1" << "صورة الدرس، لا صورة بعد" << invitation;
    QTest::newRow("About") << "Command10" << "نبذة" << "حول البرنامج والمبرمج";
    QTest::newRow("author's site") << "Command11" << "الموقع"
                                   << "يفتح موقع المبرمج في المتصفح، لا تبخل علينا بزيارتك";
    QTest::newRow("library's site") << "Command12" << "المكتبة" << "يفتح موقع المكتبة في المتصفح، الكتاب خير جليس";
    QTest::newRow("seminary's site") << "Command13" << "الحوزة" << "يفتح موقع الحوزة في المتصفح، طلب العلم فريضة";
    QTest::newRow("Exit") << "Command14" << "خروج" << "زنكلوني يقول، رافقتك السلامة";
    // clang-format on
}

void TestKeyboard::accessibleTexts()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    // findChild never returns the object itself, so the form is taken directly.
    auto* widget = control == "Form1" ? m_window->form.get() : m_window->form->findChild<QWidget*>(control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void TestKeyboard::frameDescribesItsLesson()
{
    auto* pic1 = m_window->form->findChild<platform::PictureBox*>("Pic1");
    // The frame is an image named after the card it shows; the end-to-end cases hear it through
    // AT-SPI and through a screen reader.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(pic1);
    QCOMPARE(frame->role(), QAccessible::Graphic);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("صورة الدرس، ملكة، Queen"));
    QCOMPARE(frame->text(QAccessible::Description), QStringLiteral("الحرف Q"));

    // A picture that fails to load leaves the frame's texts as they were.
    QFile::rename(m_lessons.filePath("Z.jpg"), m_lessons.filePath("Z.moved"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    QFile::rename(m_lessons.filePath("Z.moved"), m_lessons.filePath("Z.jpg"));
    // Exactly one error is expected. Clearing it keeps cleanup's empty-log check from failing.
    QCOMPARE(m_window->errors.errors().size(), size_t(1));
    m_window->errors.clear();
    // The failed load leaves the name and description from the Q lesson.
    QCOMPARE(pic1->accessibleName(), QStringLiteral("صورة الدرس، ملكة، Queen"));
    QCOMPARE(pic1->accessibleDescription(), QStringLiteral("الحرف Q"));
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
