/*
 * Tests a skin that `Invoke` drives with a member identifier and a window handle from
 * `platform::windowHandle`, passed as an I4 variant. On a good call it sets its style sheet and
 * the skinned property on that one window. A bad call raises `PlatformError` and leaves the window
 * unskinned. An exception thrown inside a click handler wired with `connectHandler` is recorded
 * and does not stop later handlers. The remaining tests check how the skin looks: key borders at
 * several device pixel ratios, the hint on one named picture box, and the bitmaps its sheet names.
 */
#include "platform/forms/Handles.h"
#include "platform/forms/Skin.h"
#include "platform/runtime/UnhandledErrors.h"
#include "support/Fixtures.h"

#include "platform/forms/PictureBox.h"
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QtTest>
#include <memory>
#include <new>

using platform::Skin;
using platform::Variant;
using platform::VariantArgs;

class TestSkin : public QObject {
    Q_OBJECT

private slots:
    void applySkinSkinsTheWindowBehindTheHandle();
    void badCallRaises_data();
    void badCallRaises();
    void raiseInHandlerIsReportedAndProgramGoesOn_data();
    void raiseInHandlerIsReportedAndProgramGoesOn();
    void keyBordersHaveNoDarkTicks_data();
    void keyBordersHaveNoDarkTicks();
    void frameHint();
    void bitmapsAreTheirDrawings();
};

namespace {

// Any style sheet at all counts, not just the property, so a skin applied only in part before a
// raise still shows up as skinned.
bool isSkinned(const QWidget& window)
{
    return window.property(Skin::kSkinnedProperty).toBool() || !window.styleSheet().isEmpty();
}

// Argument slots are described here and turned into variants inside `badCallRaises`, where the
// windows whose handles they carry exist.
enum class Argument {
    WindowI4,
    Empty,
    NeverGivenI4,
    ZeroI4,
    ClosedWindowI4,
};

} // namespace

// Needed so `QList<Argument>` can be a test data column.
Q_DECLARE_METATYPE(Argument)

void TestSkin::applySkinSkinsTheWindowBehindTheHandle()
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("A"), &window);
    QWidget other;
    // A second window with a handle of its own lets the last check show that only the window named
    // in the call is skinned.
    platform::windowHandle(&other);
    Skin skin;
    QVERIFY(!skin.styleSheet().isEmpty());

    const Variant result = skin.Invoke(Skin::kApplySkin, {Variant::fromI4(platform::windowHandle(&window))});

    QCOMPARE(result.type(), platform::VT_EMPTY);
    QCOMPARE(window.property(Skin::kSkinnedProperty).toBool(), true);
    QCOMPARE(window.styleSheet(), skin.styleSheet());
    button->ensurePolished();
    // A widget is drawn with `QStyleSheetStyle` once a style sheet applies to it; polishing first
    // makes that visible for a child control, not just the window.
    QVERIFY2(button->style()->inherits("QStyleSheetStyle"), "the window's controls are not drawn with the skin");
    QVERIFY(!isSkinned(other));
}

void TestSkin::badCallRaises_data()
{
    QTest::addColumn<int>("member");
    QTest::addColumn<QList<Argument>>("arguments");

    const int apply = Skin::kApplySkin;
    QTest::newRow("unknown identifier") << apply + 1 << QList<Argument>{Argument::WindowI4};
    QTest::newRow("identifier zero") << 0 << QList<Argument>{Argument::WindowI4};
    QTest::newRow("handle as VT_EMPTY") << apply << QList<Argument>{Argument::Empty};
    QTest::newRow("no argument") << apply << QList<Argument>{};
    QTest::newRow("two arguments") << apply << QList<Argument>{Argument::WindowI4, Argument::WindowI4};
    QTest::newRow("handle never given out") << apply << QList<Argument>{Argument::NeverGivenI4};
    QTest::newRow("handle zero") << apply << QList<Argument>{Argument::ZeroI4};
    QTest::newRow("handle of a closed window") << apply << QList<Argument>{Argument::ClosedWindowI4};
}

void TestSkin::badCallRaises()
{
    QFETCH(int, member);
    QFETCH(QList<Argument>, arguments);
    QWidget window;
    const platform::HWND handle = platform::windowHandle(&window);
    platform::HWND closedHandle = 0;
    {
        QWidget closed;
        closedHandle = platform::windowHandle(&closed);
    }
    VariantArgs args;
    for (const Argument argument : arguments) {
        switch (argument) {
        case Argument::WindowI4: args.push_back(Variant::fromI4(handle)); break;
        case Argument::Empty: args.push_back(Variant()); break;
        case Argument::NeverGivenI4: args.push_back(Variant::fromI4(0x7FFF0000)); break;
        case Argument::ZeroI4: args.push_back(Variant::fromI4(0)); break;
        case Argument::ClosedWindowI4: args.push_back(Variant::fromI4(closedHandle)); break;
        }
    }
    Skin skin;

    try {
        skin.Invoke(platform::DispId(member), args);
        // This is reached only if `Invoke` returns; a raise skips it and lands in the `catch`.
        QFAIL("the call returned instead of raising");
    } catch (const platform::PlatformError& error) {
        QVERIFY(!error.failed().isEmpty());
        QVERIFY(!error.reason().isEmpty());
    }
    // Checked after every row, including those whose handle is valid, so nothing may be applied
    // before the raise.
    QVERIFY(!isSkinned(window));
}

namespace {
enum class Raise {
    SkinError,
    RuntimeError,
    OutOfMemory,
    Unknown,
};
}
Q_DECLARE_METATYPE(Raise)

void TestSkin::raiseInHandlerIsReportedAndProgramGoesOn_data()
{
    QTest::addColumn<Raise>("raise");
    QTest::addColumn<QString>("failedContains");

    QTest::newRow("skin call with an unknown identifier") << Raise::SkinError << QStringLiteral("0x60020007");
    // An empty string puts no demand on the failed text, because every string contains the empty
    // string.
    QTest::newRow("a standard exception") << Raise::RuntimeError << QString();
    QTest::newRow("out of memory") << Raise::OutOfMemory << QString();
    QTest::newRow("not an exception class") << Raise::Unknown << QString();
}

void TestSkin::raiseInHandlerIsReportedAndProgramGoesOn()
{
    QFETCH(Raise, raise);
    QFETCH(QString, failedContains);
    // Collects the errors reported while it is in scope; the counts below are read from it.
    support::ScopedErrorRecorder recorder;
    QWidget window;
    Skin skin;
    QPushButton button;
    int reachedAfterRaise = 0;
    int laterHandlerRuns = 0;
    // Each click runs this handler and the one connected after it. An exception must be reported
    // rather than leave `click()`, or the second click and the later handler would never run.
    platform::connectHandler(&button, &QPushButton::clicked, &button, [&] {
        switch (raise) {
        case Raise::SkinError:
            skin.Invoke(Skin::kApplySkin + 1, {Variant::fromI4(platform::windowHandle(&window))});
            break;
        case Raise::RuntimeError: throw std::runtime_error("broken");
        case Raise::OutOfMemory: throw std::bad_alloc();
        case Raise::Unknown: throw 42;
        }
        // Stays at 0 in every row, because each case raises before getting here.
        ++reachedAfterRaise;
    });
    platform::connectHandler(&button, &QPushButton::clicked, &button, [&] { ++laterHandlerRuns; });

    button.click();
    button.click();

    // Two clicks with one raise each give exactly two errors; only the first is examined.
    QCOMPARE(recorder.errors().size(), size_t(2));
    QVERIFY(!recorder.errors().front().failed().isEmpty());
    QVERIFY(!recorder.errors().front().reason().isEmpty());
    QVERIFY2(recorder.errors().front().failed().contains(failedContains),
             qPrintable(recorder.errors().front().failed()));
    QCOMPARE(reachedAfterRaise, 0);
    QCOMPARE(laterHandlerRuns, 2);
    QVERIFY(!isSkinned(window));
}

// The moc file needs only the class declaration, so the slot definitions below still belong to
// this test.
QTEST_MAIN(TestSkin)
#include "tst_skin.moc"

void TestSkin::keyBordersHaveNoDarkTicks_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("1.25x") << 1.25;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("3x") << 3.0;
}

// A rounded border is drawn as sides and corners that meet; where they overlap, the border must not
// turn darker than along its sides.
void TestSkin::keyBordersHaveNoDarkTicks()
{
    QFETCH(qreal, scale);
    QWidget window;
    auto* key = new QPushButton(QStringLiteral("A"), &window);
    key->setObjectName(QStringLiteral("Command8"));
    key->setGeometry(0, 0, 41, 25);
    Skin().Invoke(Skin::kApplySkin, {Variant::fromI4(platform::windowHandle(&window))});
    key->ensurePolished();

    // Sized in device pixels, rounded up. At 1.25x, 41 × 25 becomes 52 × 32.
    QImage image(QSize(qCeil(41 * scale), qCeil(25 * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // Filled with the background colour first, so pixels the key leaves uncovered read as that
    // background.
    image.fill(QColor(0xff, 0xf8, 0xea));
    {
        QPainter painter(&image);
        key->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // The corners' radius is 5; the sides run straight between them.
    const int corner = qCeil(5 * scale);
    // This is the device-pixel row inside the one-pixel border: 0 at 1x and 1.25x, 1 at 2x and at
    // 3x (1.5 truncated).
    const int topRow = int(scale / 2);
    const int leftColumn = int(scale / 2);
    // The reference tone comes from the middle of the side, well away from either corner.
    const int sideTone = qGray(image.pixel(image.width() / 2, topRow));
    // The scan runs from two pixels inside where each corner begins to one past where the other
    // ends. At 2x, corner is 10 and the width is 82, so x runs from 8 to 73. Only a darker pixel
    // fails; a lighter one passes.
    for (int x = corner - 2; x <= image.width() - corner + 1; ++x)
        QVERIFY2(qGray(image.pixel(x, topRow)) >= sideTone - 10,
                 qPrintable(QStringLiteral("top edge at x %1: %2 against %3").arg(x).arg(qGray(image.pixel(x, topRow))).arg(sideTone)));
    const int leftTone = qGray(image.pixel(leftColumn, image.height() / 3));
    // The scan stops at half height, since the left edge is the same on its way down.
    for (int y = corner - 2; y <= image.height() / 2; ++y)
        QVERIFY2(qGray(image.pixel(leftColumn, y)) >= leftTone - 10,
                 qPrintable(QStringLiteral("left edge at y %1: %2 against %3").arg(y).arg(qGray(image.pixel(leftColumn, y))).arg(leftTone)));
}

// The skin gives the lesson frame its hint, in Arabic.
void TestSkin::frameHint()
{
    QWidget window;
    auto* frame = new platform::PictureBox(&window);
    frame->setObjectName(QStringLiteral("Pic1"));
    auto* other = new platform::PictureBox(&window);
    Skin().Invoke(Skin::kApplySkin, {Variant::fromI4(platform::windowHandle(&window))});
    frame->ensurePolished();
    other->ensurePolished();
    QVERIFY(frame->hint().isRightToLeft());
    QVERIFY(other->hint().isEmpty());
}

// Every bitmap the skin names is in the program, at both densities, with the very pixels of the
// drawing it was made from; a missing one would leave the keys without their shading.
void TestSkin::bitmapsAreTheirDrawings()
{
    const QString sheet = Skin().styleSheet();
    QStringList named;
    // Collects each `:/skin/` resource named in a `url(...)` of the sheet. Duplicates are dropped
    // because several rules may name one bitmap; four distinct names are expected.
    for (const QRegularExpressionMatch& url : QRegularExpression(QStringLiteral(R"(url\((:/skin/[^)]+)\))")).globalMatch(sheet))
        named << url.captured(1);
    named.removeDuplicates();
    QCOMPARE(named.size(), 4);
    for (const QString& name : std::as_const(named)) {
        const QFileInfo bitmap(name);
        for (const QString& density : {QString(), QStringLiteral("@2x")}) {
            const QString inProgram = bitmap.path() + u'/' + bitmap.completeBaseName() + density + u'.' + bitmap.suffix();
            const QString drawing = QStringLiteral(TARBALUN_SKIN_DRAWINGS "/") + bitmap.completeBaseName() + density + QStringLiteral(".png");
            const QImage shown(inProgram);
            QVERIFY2(!shown.isNull(), qPrintable(inProgram + QStringLiteral(" is not in the program")));
            const QImage drawn(drawing);
            QVERIFY2(!drawn.isNull(), qPrintable(drawing));
            // Both images are converted to one format so that equal pixels compare equal whatever
            // format each file was stored in.
            QVERIFY2(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     qPrintable(inProgram + QStringLiteral(" is not ") + drawing));
        }
    }
}
