/*
 * Tests Module1's tray registration against a recorder standing in for Shell_NotifyIconA and a
 * fake notification area. The recorder tests read the 88-byte records field by field at fixed
 * offsets and check the tip bytes and the program's own UTF-16 copy. A tip with no Windows-1256
 * form must throw. The window tests show Form1, count the calls through exit and destruction, and
 * then play mouse messages through the fake icon and require nothing to change.
 */
#include "main_window/Form1.h"
#include "platform/PlatformError.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/UnhandledErrors.h"
#include "platform/shell/WindowMessage.h"
#include "platform/text/Codepage1256.h"
#include "support/FakeNotificationArea.h"
#include "support/NotifyIconRecorder.h"
#include "support/RecordingAudioOutput.h"
#include "support/WindowMessageLog.h"
#include "system_services/Module1.h"
#include "system_services/SystemFunctions.h"

#include <QPushButton>
#include <QTest>
#include <cstring>

namespace {

// Copies four bytes in native order, so an unaligned offset is fine. The offset plus four must lie
// within the record, which is why the size is checked first.
uint32_t fieldAt(const QByteArray& record, int offset)
{
    uint32_t value = 0;
    std::memcpy(&value, record.constData() + offset, sizeof value);
    return value;
}

// The tip in Windows-1256, written out by hand: "برنامج سلفنداري", its NUL, then spaces to 64.
QByteArray expectedTipField()
{
    QByteArray field = QByteArray::fromHex("c8d1e4c7e3cc20d3e1dde4cfc7d1ed00");
    // Pads past the NUL to the 64 bytes of szTip, which starts at offset 24 and ends at 88.
    field.append(64 - field.size(), ' ');
    return field;
}

// Distinct made-up handles, so a swapped or misplaced field fails the comparison.
constexpr int32_t kWindow = 0x00012344;
constexpr int32_t kIcon = 0x00023454;

} // namespace

class TestModule1 : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void recordFieldAtItsOffset_data();
    void recordFieldAtItsOffset();
    void tipIsTextNulAndSpaces();
    void unmappableTipRaises();
    void startMakesExactlyAddThenModify();
    void clicksOnTheIconChangeNothing();
};

// Resets the hooks so no later test calls a lambda that captures a finished test's locals.
void TestModule1::cleanup()
{
    platform::replaceErrorReporter(nullptr);
    platform::replaceMessageBox(nullptr);
    platform::replaceEnd(nullptr);
}

void TestModule1::recordFieldAtItsOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<uint>("value");

    QTest::newRow("cbSize") << 0 << 88u;
    QTest::newRow("hWnd") << 4 << uint(kWindow);
    QTest::newRow("uID") << 8 << 1u;
    QTest::newRow("uFlags: message, icon, tip") << 12 << 7u;
    QTest::newRow("uCallbackMessage: WM_MOUSEMOVE") << 16 << 512u;
    QTest::newRow("hIcon") << 20 << uint(kIcon);
}

void TestModule1::recordFieldAtItsOffset()
{
    QFETCH(int, offset);
    QFETCH(uint, value);

    support::ScopedNotifyIconRecorder recorder;
    Module1::RegisterTrayIcon(kWindow, kIcon);

    // Both records are checked, so each field has to hold in the add and in the modify alike.
    QCOMPARE(recorder.calls().size(), size_t(2));
    for (const support::NotifyIconCall& call : recorder.calls()) {
        QCOMPARE(call.record.size(), 88);
        QCOMPARE(fieldAt(call.record, offset), value);
    }
}

void TestModule1::tipIsTextNulAndSpaces()
{
    support::ScopedNotifyIconRecorder recorder;
    Module1::RegisterTrayIcon(kWindow, kIcon);

    for (const support::NotifyIconCall& call : recorder.calls()) {
        // Six 4-byte fields come first, so 24 + 64 reaches exactly the record's end at 88.
        const QByteArray field = call.record.mid(24, 64);
        QCOMPARE(field, expectedTipField());
        // This holds only because fromAnsi stops at the NUL, which leaves the padding spaces out.
        QCOMPARE(platform::fromAnsi(field.constData()), QStringLiteral("برنامج سلفنداري"));
    }

    // The program's own record holds the same values, its tip in UTF-16.
    const NOTIFYICONDATA& record = Module1::TrayIcon;
    QCOMPARE(record.cbSize, 88u);
    QCOMPARE(record.hWnd, kWindow);
    QCOMPARE(record.hIcon, kIcon);
    // The program's record keeps the NUL and the spaces too, so the whole array is compared, not
    // the text up to the NUL.
    QString tip = QStringLiteral("برنامج سلفنداري") + QChar(u'\0');
    tip.append(QString(64 - tip.size(), QLatin1Char(' ')));
    QCOMPARE(QStringView(record.szTip.data(), record.szTip.size()).toString(), tip);
}

void TestModule1::unmappableTipRaises()
{
    NOTIFYICONDATA record;
    record.szTip.fill(u' ');
    record.szTip[0] = u'中';
    QVERIFY_THROWS_EXCEPTION(platform::PlatformError, Module1::toAnsi(record));
}

void TestModule1::startMakesExactlyAddThenModify()
{
    support::ScopedNotifyIconRecorder recorder;
    // No-op hooks, so that whatever the exit click reaches through them does nothing.
    platform::replaceMessageBox([](const QString&, platform::MsgBoxStyle, const QString&) {});
    platform::replaceEnd([] {});
    {
        Form1 form;
        form.Show();
        // A second Show must not register again, and the count stays at two.
        form.Show();

        const auto& calls = recorder.calls();
        QCOMPARE(calls.size(), size_t(2));
        QCOMPARE(calls[0].message, NIM_ADD);
        QCOMPARE(calls[1].message, NIM_MODIFY);
        QCOMPARE(calls[1].record, calls[0].record);
        QCOMPARE(int32_t(fieldAt(calls[0].record, 4)), form.hWnd());
        // Maps the handle back to an icon; an equal cache key shows it is the window's own icon.
        const auto icon = platform::iconFromHandle(int32_t(fieldAt(calls[0].record, 20)));
        QVERIFY(icon);
        QCOMPARE(icon->cacheKey(), form.windowIcon().cacheKey());

        auto* exit = form.findChild<QPushButton*>(QStringLiteral("Command14"));
        QVERIFY(exit);
        exit->click();
        form.close();
    }
    // Exit, close and destruction send no further message, so no NIM_DELETE was sent.
    QCOMPARE(recorder.calls().size(), size_t(2));
}

void TestModule1::clicksOnTheIconChangeNothing()
{
    // The fake area keeps each icon's activity callback, which lets the test play the clicks.
    support::ScopedFakeNotificationArea area;
    support::ScopedRecordingOutput sound;
    int reports = 0;
    int boxes = 0;
    int ends = 0;
    platform::replaceErrorReporter([&reports](const platform::PlatformError&) { ++reports; });
    platform::replaceMessageBox([&boxes](const QString&, platform::MsgBoxStyle, const QString&) { ++boxes; });
    platform::replaceEnd([&ends] { ++ends; });

    Form1 form;
    form.Show();
    const auto shown = area.tray().shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0]->window.data(), &form);
    QCOMPARE(shown[0]->tip, QStringLiteral("برنامج سلفنداري"));
    QCOMPARE(shown[0]->icon.cacheKey(), form.windowIcon().cacheKey());

    // The log starts after Show, so only the seven messages played below are counted.
    support::WindowMessageLog messages(&form);
    QCoreApplication::processEvents();
    const QImage before = form.grab().toImage();
    for (const uint32_t message : {platform::WM_MOUSEMOVE, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP,
                                   platform::WM_LBUTTONDBLCLK, platform::WM_LBUTTONUP, platform::WM_RBUTTONDOWN,
                                   platform::WM_RBUTTONUP})
        shown[0]->activity(message);
    // Delivers what the activity callback posted before the window is compared.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // The window receives every message and has no use for any of them.
    QCOMPARE(messages.entries().size(), size_t(7));
    // Whichever message was played, the window sees the uCallbackMessage value from the record.
    for (const auto& entry : messages.entries())
        QCOMPARE(entry.message, WM_MOUSEMOVE);
    QCOMPARE(form.grab().toImage(), before);
    QVERIFY(form.isVisible());
    QCOMPARE(reports, 0);
    QCOMPARE(boxes, 0);
    QCOMPARE(ends, 0);
    QVERIFY(sound.log().plays().empty());
    // Still only the one icon ever added, so the clicks caused no re-registration.
    QCOMPARE(area.tray().icons.size(), size_t(1));
}

QTEST_MAIN(TestModule1)
#include "tst_module1.moc"
