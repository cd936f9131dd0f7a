/*
 * Tests the about window, Form2, through its widgets, its accessibility interfaces and the shell
 * calls it makes. Each test gets a new Form2 from init and loses it in cleanup; a QPointer holds
 * it so that a form that deletes itself on close leaves nothing dangling. Most tests call Show
 * first, because the skin and the window's placement are only applied then. Shell calls are caught
 * by a recording object living for one test, so nothing is launched.
 */
#include "Sites.h"
#include "about_window/Form2.h"
#include "platform/forms/MousePointer.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Skin.h"
#include "platform/forms/SkinLabel.h"
#include "platform/forms/Twips.h"
#include "support/RecordingShellExecute.h"

#include <QAccessible>
#include <QApplication>
#include <QGlyphRun>
#include <QGroupBox>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextLayout>

using platform::twipsRect;

// Qt Test runs each private slot as one test, with init before it and cleanup after; a slot ending
// in _data supplies the rows for the slot of the same name.
class TestForm2 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void controlTree_data();
    void controlTree();
    void creditLinesAreReadable();
    void loadAppliesTheSkin();
    void portraitOpensTheAuthorsSite();
    void portraitOpensOnItsKeys_data();
    void portraitOpensOnItsKeys();
    void escapeCloses();
    void screenReaderReadsTheCredits();
    void rightToLeftKeepsEveryPixel();

private:
    // findChild searches the whole subtree, so controls inside Frame2 are found too; it gives null
    // when no child of that type has the name.
    template <typename T>
    T* control(const char* name) const
    {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }

    // The window's controls in the order of its focus chain, which follows their tab indexes.
    QStringList focusOrder() const;

    // Becomes null when the form is deleted, which escapeCloses waits for; cleanup's delete then
    // does nothing.
    QPointer<Form2> m_form;
};

// Walks the focus chain once round, from the widget after the form back to the form. Only direct
// children of the form or Frame2 count, so a control's inner widgets are skipped. That way each
// name's index equals its tab index: Pictuer1 0, Frame2 1, SkinLabel8 2.
QStringList TestForm2::focusOrder() const
{
    const QWidget* frame = control<QWidget>("Frame2");
    QStringList names;
    for (QWidget* next = m_form->nextInFocusChain(); next != m_form; next = next->nextInFocusChain())
        if (next->parentWidget() == m_form || next->parentWidget() == frame)
            names << next->objectName();
    return names;
}

void TestForm2::init()
{
    m_form = new Form2;
}

void TestForm2::cleanup()
{
    delete m_form;
}

void TestForm2::window()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("حول البرنامج"));
    QVERIFY(!m_form->windowIcon().isNull());
    // The size is compared through twipsRect, so it holds only if Form2 converts its twips the
    // same way.
    QCOMPARE(m_form->size(), twipsRect(0, 0, 3930, 2520).size());
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(m_form->isWindow());
    QVERIFY(!m_form->parentWidget());
    QCOMPARE(m_form->windowModality(), Qt::NonModal);

    auto* portrait = control<platform::PictureBox>("Pictuer1");
    QCOMPARE(portrait->picture().size(), QSize(100, 150));
    QCOMPARE(portrait->toolTip(), QStringLiteral("حياك الله وبياك"));
    QCOMPARE(platform::mousePointer(portrait), platform::MousePointer::ArrowQuestion);
    QVERIFY(control<platform::Skin>("Skin1"));

    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QTRY polls because the window manager places the window after it is exposed. Being within 2
    // pixels of the centre of the available area, as a Manhattan distance, allows for rounding.
    QTRY_VERIFY((m_form->frameGeometry().center() - screen.center()).manhattanLength() <= 2);
    const QSize size = m_form->size();
    // Asking for maximized must be refused, with the size kept.
    m_form->setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(!m_form->isMaximized());
    QTRY_COMPARE(m_form->size(), size);
    // The frame keeps its dark green fore colour under the skin.
    QCOMPARE(control<QGroupBox>("Frame2")->palette().color(QPalette::WindowText), QColor(0x00, 0x40, 0x00));
    QVERIFY(control<QGroupBox>("Frame2")->title().isEmpty());
}

void TestForm2::controlTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("tabIndex");
    QTest::addColumn<bool>("title");
    QTest::addColumn<QString>("text"); // a pattern for the whole text

    // Escaping before anchoring makes the label's text equal the literal, character for character.
    const auto exactly = [](const char* text) {
        return QRegularExpression::anchoredPattern(QRegularExpression::escape(QString::fromUtf8(text)));
    };
    // One or more runs of Arabic letters (U+0621 to U+064A), separated by single spaces. It is
    // used where only the line's shape is checked, not its wording.
    const QString arabicWords = QStringLiteral("[\\x{0621}-\\x{064A}]+( [\\x{0621}-\\x{064A}]+)*");
    const auto row = [](const char* name, const char* kind, const char* parent, QRect place, int tabIndex,
                        bool title, const QString& text) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << QString::fromLatin1(parent)
                            << place << tabIndex << title << text;
    };
    row("Pictuer1", "platform::PictureBox", "Form2", twipsRect(120, 120, 1575, 2295), 0, false, QString());
    row("Frame2", "QGroupBox", "Form2", twipsRect(1800, 0, 2055, 2415), 1, false, QString());
    row("SkinLabel1", "platform::SkinLabel", "Frame2", twipsRect(120, 240, 1815, 255), 9, true, exactly("طربلون"));
    row("SkinLabel2", "platform::SkinLabel", "Frame2", twipsRect(600, 600, 975, 255), 8, false, exactly("برمجة وإعداد"));
    row("SkinLabel3", "platform::SkinLabel", "Frame2", twipsRect(360, 840, 1575, 255), 7, false,
        QRegularExpression::anchoredPattern(arabicWords));
    row("SkinLabel4", "platform::SkinLabel", "Frame2", twipsRect(480, 1080, 1215, 255), 6, false,
        QRegularExpression::anchoredPattern(arabicWords + QStringLiteral(" - ") + arabicWords));
    row("SkinLabel5", "platform::SkinLabel", "Frame2", twipsRect(240, 1320, 1695, 255), 5, false,
        exactly("انتاج: 1/صفر/1429هج"));
    row("SkinLabel6", "platform::SkinLabel", "Frame2", twipsRect(120, 1560, 1815, 255), 4, false,
        exactly("الموافق:8/فبراير/2008م"));
    row("SkinLabel7", "platform::SkinLabel", "Frame2", twipsRect(120, 1920, 1815, 255), 3, false,
        exactly("راسلنا على العنوان التالي"));
    // Unlike the other rows, this is a raw pattern anchored by ^ and $: a lowercase mail address
    // with at least one dot after the at sign.
    row("SkinLabel8", "platform::SkinLabel", "Frame2", twipsRect(120, 2160, 1815, 255), 2, false,
        QStringLiteral("^[a-z0-9._-]+@[a-z0-9-]+(\\.[a-z0-9-]+)+$"));
}

void TestForm2::controlTree()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(int, tabIndex);
    QFETCH(bool, title);
    QFETCH(QString, text);

    auto* widget = m_form->findChild<QWidget*>(name);
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), place);

    // indexOf gives -1 when the name is missing from the chain, so a control left out of tabbing
    // fails here too.
    QCOMPARE(focusOrder().indexOf(name), tabIndex);

    // Only labels have a title, text and font to check; the picture and frame rows carry false and
    // an empty text that go unused.
    if (auto* label = qobject_cast<platform::SkinLabel*>(widget)) {
        QCOMPARE(label->isTitle(), title);
        QVERIFY2(QRegularExpression(text).match(label->text()).hasMatch(), qPrintable(label->text()));
        QCOMPARE(label->font().families().value(0), QStringLiteral("MS Sans Serif"));
        QCOMPARE(label->font().pointSizeF(), 8.25);
        QCOMPARE(label->font().weight(), QFont::Normal);
    }
}

// Under the skin, every line fits its label, and its Arabic letters are drawn by a face the label
// asks for rather than by whatever face the system falls back on.
void TestForm2::creditLinesAreReadable()
{
    m_form->Show();
    const QList<platform::SkinLabel*> labels = m_form->findChildren<platform::SkinLabel*>();
    // Eight labels are expected, so an added or lost credit line fails here before the loop.
    QCOMPARE(labels.size(), 8);
    for (const platform::SkinLabel* label : labels) {
        const QString text = label->text();
        // horizontalAdvance is measured with the label's own font, against the area inside its
        // frame and margins.
        QVERIFY2(label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width(),
                 qPrintable(label->objectName()));

        // Only Arabic letters are laid out; digits and punctuation may come from another face
        // without failing.
        QString letters;
        for (const QChar c : text)
            if (c.script() == QChar::Script_Arabic)
                letters += c;
        if (letters.isEmpty())
            continue;
        // A single line is enough, since only the faces chosen for each glyph run are read. A run
        // drawn by a fallback face has a family missing from the label's font families.
        QTextLayout layout(letters, label->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns())
            QVERIFY2(label->font().families().contains(run.rawFont().familyName()),
                     qPrintable(label->objectName() + QStringLiteral(": ") + run.rawFont().familyName()));
    }
}

void TestForm2::loadAppliesTheSkin()
{
    // The skinned property must be unset before Show, proving that Show applies the skin rather
    // than the constructor.
    QVERIFY(!m_form->property(platform::Skin::kSkinnedProperty).toBool());
    m_form->Show();
    QVERIFY(m_form->isLoaded());
    QVERIFY(m_form->property(platform::Skin::kSkinnedProperty).toBool());
    // The form's style sheet equals Skin1's, so the skin's look reaches every child.
    QCOMPARE(m_form->styleSheet(), control<platform::Skin>("Skin1")->styleSheet());
}

void TestForm2::portraitOpensTheAuthorsSite()
{
    // Calls made while shell lives are read back through calls().
    support::RecordingShellExecute shell;
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    auto* portrait = control<platform::PictureBox>("Pictuer1");
    // The click goes to the picture box's client widget, at its centre.
    QTest::mouseClick(portrait->client(), Qt::LeftButton, {}, portrait->client()->rect().center());

    QCOMPARE(shell.calls().size(), size_t(1));
    const support::ShellExecuteCall& call = shell.calls().front();
    QCOMPARE(call.hwnd, m_form->hWnd());
    // value_or turns a null verb or file into visible text in a failure message instead of a bare
    // mismatch.
    QCOMPARE(call.verb.value_or("(null)"), QByteArray("open"));
    QCOMPARE(call.file.value_or("(null)"), QByteArray(AuthorSite));
    QVERIFY(!call.parameters && !call.directory);
    // 1 is SW_SHOWNORMAL.
    QCOMPARE(call.showCommand, 1);
    // Opening the site leaves the about window open.
    QVERIFY(m_form->isVisible());
}

void TestForm2::portraitOpensOnItsKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("opened");
    QTest::newRow("Space") << int(Qt::Key_Space) << 1;
    QTest::newRow("Return") << int(Qt::Key_Return) << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 1;
    // Tab must move focus on without opening anything.
    QTest::newRow("Tab moves on") << int(Qt::Key_Tab) << 0;
}

void TestForm2::portraitOpensOnItsKeys()
{
    QFETCH(int, key);
    QFETCH(int, opened);
    support::RecordingShellExecute shell;
    m_form->Show();
    // The window is activated and awaited so key events reach the focus widget; the portrait must
    // already hold focus as the first in tab order.
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    auto* portrait = control<platform::PictureBox>("Pictuer1");
    QCOMPARE(QApplication::focusWidget(), portrait);

    // Keypad Enter is sent with KeypadModifier, as a real keypad press arrives.
    QTest::keyClick(portrait, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(shell.calls().size(), size_t(opened));
    if (opened)
        QCOMPARE(shell.calls().front().file.value_or("(null)"), QByteArray(AuthorSite));
    QVERIFY(m_form->isVisible());
}

void TestForm2::escapeCloses()
{
    m_form->Show();
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    // Escape goes to whatever holds focus, so the form reacts wherever focus is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!m_form->isVisible());
    // Closing deletes it, as the title bar's close does.
    QTRY_VERIFY(!m_form);
}

void TestForm2::screenReaderReadsTheCredits()
{
    m_form->Show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_form);
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(control<QGroupBox>("Frame2"));
    QStringList lines;
    // The frame's accessible children are read in their own order, which must be reading order.
    for (int i = 0; i < frame->childCount(); ++i)
        lines << frame->child(i)->text(QAccessible::Name);
    // The lines in reading order, in the frame's children and in the window's description, as a
    // screen reader is to say them: no dash, colon, slash or at sign for it to name, dates in
    // words. The labels still show the lines as written.
    const QStringList spoken{
        QStringLiteral("طربلون"),
        QStringLiteral("برمجة وإعداد"),
        QStringLiteral("عبدالله الزنكلوني"),
        QStringLiteral("سترة، البحرين"),
        QStringLiteral("انتاج، الأول من شهر صفر، سنة ألف وأربعمئة وتسع وعشرين للهجرة"),
        QStringLiteral("الموافق، الثامن من فبراير، سنة ألفين وثمانية للميلاد"),
        QStringLiteral("راسلنا على العنوان التالي"),
        QStringLiteral("az آت zankaloni دوت example"),
    };
    QCOMPARE(lines, spoken);
    // The window's description is the same spoken lines joined by newlines.
    QCOMPARE(window->text(QAccessible::Description), spoken.join(QLatin1Char('\n')));
    // The label keeps its written date while its accessible name says it in words.
    QCOMPARE(control<platform::SkinLabel>("SkinLabel6")->text(), QStringLiteral("الموافق:8/فبراير/2008م"));

    // An image that opens the author's site: what it does comes before the greeting.
    QAccessibleInterface* portrait = QAccessible::queryAccessibleInterface(control<QWidget>("Pictuer1"));
    // The portrait is a graphic by role, with a name and a description of what it does.
    QCOMPARE(portrait->role(), QAccessible::Graphic);
    QCOMPARE(portrait->text(QAccessible::Name), QStringLiteral("صورة المبرمج"));
    QCOMPARE(portrait->text(QAccessible::Description),
             QStringLiteral("يفتح موقع المبرمج في المتصفح، حياك الله وبياك"));
}

// Right to left is for what Qt lays out; the window's own places and pixels stay as they were.
void TestForm2::rightToLeftKeepsEveryPixel()
{
    m_form->Show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // processEvents delivers the layout-direction change events before each grab, so the image
    // shows the new direction.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::processEvents();
    const QImage leftToRight = m_form->grab().toImage();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    const QImage rightToLeft = m_form->grab().toImage();
    // Left to right is restored before the comparison, so a failing check does not leave later
    // tests right to left.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QVERIFY(leftToRight == rightToLeft);
}

// QTEST_MAIN builds a QApplication, which widgets need.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
