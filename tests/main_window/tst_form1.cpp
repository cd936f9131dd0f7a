/*
 * Checks Form1 as it is built and shown. One group of tests covers each control's parent,
 * geometry, caption, tooltip, pointer and font; another covers the exact set of named controls and
 * the window's title, size, flags, icons and centring. Others cover the skin being applied before
 * the first Show, the tab order, right-to-left layout changing no pixel, and the hint drawn in the
 * empty picture frame. init creates a ScopedErrorRecorder for every test and cleanup destroys it;
 * tests that touch lessons also require it to stay empty. Those tests point the application
 * directory at a temporary folder and record sound output through ScopedRecordingOutput.
 */
#include "main_window/Form1.h"
#include "platform/forms/ImageView.h"
#include "platform/forms/MousePointer.h"
#include "platform/forms/PictureBox.h"
#include "platform/forms/Skin.h"
#include "support/Fixtures.h"
#include "support/RecordingAudioOutput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controlTree_data();
    void controlTree();
    void controlSet();
    void window();
    void loadSkinsBeforeFirstShowAndReadsNothing();
    void tabWalk();
    void rightToLeftKeepsEveryPixel();
    void emptyFrameShowsTheHint();

private:
    // Recreated in init and reset in cleanup, so errors recorded in one test never reach the next.
    std::unique_ptr<support::ScopedErrorRecorder> m_errors;
};

namespace {

// The control a child belongs to as laid out: a picture box's children live in its client area.
QString layoutParent(const QWidget* control)
{
    // A picture box puts its children in a client widget, so Img1's widget parent is that client.
    // Tracing Img1: parent is the client, the client's parent is Pic1, and Pic1's client() is that
    // same widget, so the result is "Pic1". Any other control reports its direct parent's name, or
    // an empty string when it has no parent.
    const QWidget* parent = control->parentWidget();
    if (auto* box = qobject_cast<const platform::PictureBox*>(parent ? parent->parentWidget() : nullptr);
        box && box->client() == parent)
        return box->objectName();
    return parent ? parent->objectName() : QString();
}

QString caption(const QWidget* control)
{
    // Buttons give their text and group boxes their title. Anything else gives an empty string,
    // which is why the Pic1 and Img1 rows expect "".
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* frame = qobject_cast<const QGroupBox*>(control))
        return frame->title();
    return {};
}

// Watches for the window's first Show event and notes whether the skin was on by then.
class FirstShowWatcher : public QObject {
public:
    bool seen = false;
    bool skinnedWhenShown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first Show counts; seen stops later Show events from overwriting the result.
        if (event->type() == QEvent::Show && !seen) {
            auto* window = static_cast<QWidget*>(watched);
            seen = true;
            // Skinned means both the property is set and a style sheet is present.
            skinnedWhenShown = window->property(platform::Skin::kSkinnedProperty).toBool()
                && !window->styleSheet().isEmpty();
        }
        return false;
    }
};

} // namespace

void TestForm1::init()
{
    m_errors = std::make_unique<support::ScopedErrorRecorder>();
}

void TestForm1::cleanup()
{
    m_errors.reset();
}

void TestForm1::controlTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("pointer");
    QTest::addColumn<bool>("letterKey");

    // Pixels are the layout's twips divided by 15.
    // clang-format off
    QTest::newRow("Pic1") << "Pic1" << "Form1" << QRect(8, 8, 537, 337) << "" << "" << 0 << false;
    // Img1 fills Pic1's client area exactly, at 0,0 with the same 537 × 337 size.
    QTest::newRow("Img1") << "Img1" << "Pic1" << QRect(0, 0, 537, 337) << "" << "" << 0 << false;
    QTest::newRow("Frame1") << "Frame1" << "Form1" << QRect(8, 344, 537, 113) << "" << "" << 0 << false;
    // The command buttons step 64 px from x 208 to 464, and only Exit is wider (65 px against 57).
    QTest::newRow("Command10") << "Command10" << "Frame1" << QRect(208, 80, 57, 25) << "نبذة"
                               << "حول البرنامج والمبرمج" << 14 << false;
    QTest::newRow("Command13") << "Command13" << "Frame1" << QRect(272, 80, 57, 25) << "الحوزة"
                               << "طلب العلم فريضة" << 14 << false;
    QTest::newRow("Command12") << "Command12" << "Frame1" << QRect(336, 80, 57, 25) << "المكتبة"
                               << "الكتاب خير جليس" << 14 << false;
    QTest::newRow("Command11") << "Command11" << "Frame1" << QRect(400, 80, 57, 25) << "الموقع"
                               << "لا تبخل علينا بزيارتك" << 14 << false;
    QTest::newRow("Command14") << "Command14" << "Frame1" << QRect(464, 80, 65, 25) << "خروج"
                               << "زنكلوني يقول: رافقتك السلامة" << 12 << false;

    // The keypad as it shows, row by row from the left: each key's designer name. The names do
    // not follow the alphabet. A key is 615 × 375 twips at 120 + 720 × column, 240 + 480 × row.
    const QStringList keypad[] = {
        {"Command8", "Command7", "Command6", "Command5", "Command4", "Command3", "Command2", "Command1",
         "Command17", "Command16", "Command15"},
        {"Command9", "Command18", "Command19", "Command20", "Command21", "Command22", "Command23", "Command24",
         "Command25", "Command26", "Command27"},
        {"Command28", "Command29", "Command30", "Command31"},
    };
    // clang-format on
    char letter = 'A';
    // The three rows hold 11, 11 and 4 keys, which is 26 letters, and letter advances once per key
    // across rows. Dividing the twips by 15 gives x 8 + 48 × column, y 16 + 32 × row and a 41 × 25
    // size. For example Command9, row 1 column 0, is L at (8, 48, 41, 25).
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < keypad[row].size(); ++column, ++letter)
            QTest::newRow(qPrintable(QString(QChar(letter))))
                << keypad[row][column] << "Frame1" << QRect(8 + 48 * column, 16 + 32 * row, 41, 25)
                << QString(QChar(letter)) << "" << 0 << true;
}

void TestForm1::controlTree()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QString, toolTip);
    QFETCH(int, pointer);
    QFETCH(bool, letterKey);
    // A fresh window for every row, shown before any geometry is read.
    Form1 form;
    form.Show();
    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control);

    // The window has no resize handling: enlarging it moves and resizes nothing.
    for (const QSize windowSize : {QSize(550, 462), QSize(900, 700)}) {
        form.resize(windowSize);
        // Delivers the resize events before geometry is read.
        QCoreApplication::processEvents();
        QCOMPARE(layoutParent(control), parent);
        QCOMPARE(control->geometry(), geometry);
    }
    // The fetched QString named caption hides the helper, so the helper is reached through the
    // global scope.
    QCOMPARE(::caption(control), caption);
    QCOMPARE(control->toolTip(), toolTip);
    QCOMPARE(int(platform::mousePointer(control)), pointer);
    // Only the letters carry a font of their own; everything else shows the window's.
    if (letterKey) {
        const QFont font = control->font();
        QCOMPARE(font.family(), QStringLiteral("Times New Roman"));
        QCOMPARE(font.pointSize(), 12);
        QCOMPARE(font.weight(), QFont::Bold);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    } else {
        QCOMPARE(control->font(), form.font());
    }
}

void TestForm1::controlSet()
{
    Form1 form;
    // Thirty-four names: the three containers and Command1 to Command31.
    QStringList expected{"Pic1", "Img1", "Frame1"};
    for (int i = 1; i <= 31; ++i)
        expected << QStringLiteral("Command%1").arg(i);
    QStringList named;
    // Unnamed widgets, the picture box's "client" and Qt's internal "qt_" children are left out,
    // so only designed controls are compared.
    for (const QWidget* control : form.findChildren<QWidget*>())
        if (!control->objectName().isEmpty() && control->objectName() != QLatin1String("client")
            && !control->objectName().startsWith(QLatin1String("qt_")))
            named << control->objectName();
    expected.sort();
    named.sort();
    QCOMPARE(named, expected);

    // Direct children only, so 31 means every keypad key and command button sits straight in
    // Frame1.
    const auto buttons = form.findChild<QGroupBox*>("Frame1")->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(buttons.size(), 31);
    auto* skin = form.findChild<platform::Skin*>("Skin1");
    QVERIFY(skin);
    QCOMPARE(skin->parent(), form.findChild<QGroupBox*>("Frame1"));
}

void TestForm1::window()
{
    Form1 form;
    form.Show();

    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("برنامج: تعليم طربلون"));
    QCOMPARE(form.size(), QSize(550, 462));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowTitleHint));
    QVERIFY(form.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // A maximum larger than the fixed size in both directions keeps the window resizable, which
    // the resize at the end of this test relies on.
    QVERIFY2(form.maximumSize().width() > 550 && form.maximumSize().height() > 462, "the frame cannot be resized");
    QVERIFY(!form.windowIcon().isNull());
    // A title bar or a tray gets a square picture drawn at its own size, not the portrait squeezed.
    const QList<QSize> iconSizes = form.windowIcon().availableSizes();
    for (const int size : {16, 22, 24, 32, 48, 64})
        QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QStringLiteral("no %1 px icon").arg(size)));
    // At 22 px the icon yields a pixmap of exactly 22 × 22.
    QCOMPARE(form.windowIcon().pixmap(QSize(22, 22)).size(), QSize(22, 22));
    // The pixels built into the program are the installed icons' own.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        // Both images are converted to the same format, so == compares pixels and not formats.
        const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
        const QImage shown = form.windowIcon().pixmap(QSize(size, size)).toImage().convertToFormat(premultiplied);
        const QImage installed
            = QImage(QStringLiteral(TARBALUN_ICONS_DIR "/%1.png").arg(size)).convertToFormat(premultiplied);
        QVERIFY2(shown == installed, qPrintable(QStringLiteral("the %1 px icon differs from its PNG").arg(size)));
    }

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window settles on its real frame once shown.
    QTRY_VERIFY2((form.frameGeometry().center() - screen.center()).manhattanLength() <= 2, "the window is not centred");

    // Maximized by whatever asks, the window hands the state back at its size; it still resizes.
    form.setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(!form.isMaximized());
    // The maximize request is handed back and the size returns to 550 × 462, and a later resize
    // still takes effect.
    QTRY_COMPARE(form.size(), QSize(550, 462));
    form.resize(600, 500);
    QCOMPARE(form.size(), QSize(600, 500));
}

void TestForm1::loadSkinsBeforeFirstShowAndReadsNothing()
{
    // An empty temporary directory holds no lessons. A null picture, no plays and no errors show
    // that showing the window read no lesson file and played no sound.
    QTemporaryDir lessons;
    support::ScopedApplicationDirectory directory(lessons.path());
    support::ScopedRecordingOutput sound;
    Form1 form;
    FirstShowWatcher watcher;
    form.installEventFilter(&watcher);
    // The skin is not on before Show; the watcher then proves it was on by the first Show event.
    QVERIFY(!form.property(platform::Skin::kSkinnedProperty).toBool());

    form.Show();

    QVERIFY(watcher.seen);
    QVERIFY2(watcher.skinnedWhenShown, "the window was shown before its skin was applied");
    QVERIFY(form.isVisible());
    QVERIFY(form.findChild<platform::ImageView*>("Img1")->picture().isNull());
    QVERIFY(sound.log().plays().empty());
    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
}

void TestForm1::tabWalk()
{
    // clang-format off
    const QStringList stops{
        "Command1",  "Command2",  "Command3",  "Command4",  "Command5",  "Command6",  "Command7",
        "Command8",  "Pic1",      "Command10", "Command11", "Command12", "Command13", "Command14",
        "Command15", "Command16", "Command17", "Command9",  "Command18", "Command19", "Command20",
        "Command21", "Command22", "Command23", "Command24", "Command25", "Command26", "Command27",
        "Command28", "Command29", "Command30", "Command31",
    };
    // clang-format on
    Form1 form;
    form.Show();
    // Activating the window gives it a focus widget, so the key clicks have a receiver.
    QApplication::setActiveWindow(&form);

    // The loop runs one step past the end, so the last step checks that Tab wrapped round to
    // Command1 and then moves focus to Command2. The two Backtabs go from Command2 to Command1 and
    // then wrap to Command31, the last stop.
    for (qsizetype step = 0; step <= stops.size(); ++step) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, qPrintable(QStringLiteral("no focus at step %1").arg(step)));
        QCOMPARE(focus->objectName(), stops[step % stops.size()]);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), stops.back());
}

// Right to left is for what Qt lays out; the window's own places and pixels stay as they were.
void TestForm1::rightToLeftKeepsEveryPixel()
{
    Form1 form;
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Starting and ending in left-to-right keeps later tests unaffected. The two grabs are
    // compared pixel by pixel.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::processEvents();
    const QImage leftToRight = form.grab().toImage();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    const QImage rightToLeft = form.grab().toImage();
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QVERIFY(leftToRight == rightToLeft);
}

// The skin writes its hint over the empty frame's paper; a lesson's picture covers it.
void TestForm1::emptyFrameShowsTheHint()
{
    QTemporaryDir lessons;
    support::ScopedApplicationDirectory directory(lessons.path());
    support::ScopedRecordingOutput sound;
    // A white 32 × 32 JPEG is A's lesson, and Command8 is the A key in the keypad table.
    QVERIFY(support::writeJpeg(lessons.filePath("A.jpg"), support::filledImage(QSize(32, 32), Qt::white)));
    Form1 form;
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* pic1 = form.findChild<platform::PictureBox*>("Pic1");
    QVERIFY(!pic1->hint().isEmpty());
    QVERIFY(pic1->hint().isRightToLeft());

    // The hint's colour shows in the middle of the frame and nowhere in a white picture.
    const QColor hintColour = pic1->palette().color(QPalette::WindowText);
    const auto hintPixels = [&] {
        const QImage shot = pic1->client()->grab().toImage();
        int count = 0;
        // Only the middle third of the rows is counted, across the full width. A pixel counts when
        // it is within a tolerance of 24 of the hint colour.
        for (int y = shot.height() / 3; y < shot.height() * 2 / 3; ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += support::closeColour(shot.pixelColor(x, y), hintColour, 24) ? 1 : 0;
        return count;
    };
    QVERIFY2(hintPixels() > 200, qPrintable(QString::number(hintPixels())));
    // Showing the white picture must cover every hint pixel. The empty error log confirms the
    // picture loaded rather than failed.
    form.findChild<QAbstractButton*>("Command8")->click();
    QCOMPARE(hintPixels(), 0);
    QVERIFY2(m_errors->errors().empty(), qPrintable(m_errors->describe()));
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
