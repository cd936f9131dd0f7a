/*
 * Tests Shell_NotifyIconA against a fake notification area that each test function gets fresh. The
 * helpers build a raw NOTIFYICONDATAA byte image, pass it to Shell_NotifyIconA, and then check the
 * fake tray's icon list for what was added, changed, hidden or left alone. initTestCase makes the
 * window and icon handles once from Qt objects, while init and cleanup create and destroy the area
 * around every test so no icon carries over. Accepted calls must return 1, and refused ones must
 * return 0 and leave the tray as it was.
 */
#include "platform/forms/Handles.h"
#include "platform/shell/ShellNotifyIcon.h"
#include "platform/shell/WindowMessage.h"
#include "support/FakeNotificationArea.h"
#include "support/WindowMessageLog.h"

#include <QPixmap>
#include <QTest>
#include <cstring>
#include <optional>

using namespace platform::shell32;
using platform::HICON;
using platform::HWND;

namespace {

// Builds a solid 16×16 icon, so that two colours give icons with different handles and cache keys.
QIcon filledIcon(Qt::GlobalColor colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Lays out a record as a caller would pass it: value-initialised so unset fields are zero, with
// cbSize set to the record's own size. The tip is copied raw, at most 64 bytes, so a 64-byte tip
// with no NUL fills the field with no terminator, and a longer tip is cut at 64.
QByteArray recordBytes(HWND window, uint32_t id, uint32_t flags, HICON icon, const QByteArray& tip,
                       uint32_t callbackMessage = 0x0200)
{
    NOTIFYICONDATAA record{};
    record.cbSize = sizeof record;
    record.hWnd = window;
    record.uID = id;
    record.uFlags = flags;
    record.uCallbackMessage = callbackMessage;
    record.hIcon = icon;
    std::memcpy(record.szTip.data(), tip.constData(), size_t(std::min<qsizetype>(tip.size(), 64)));
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// Overwrites only the first four bytes, where cbSize sits, so the rest of a valid record stays
// intact and the size alone decides the outcome.
QByteArray withSize(QByteArray record, uint32_t size)
{
    std::memcpy(record.data(), &size, sizeof size);
    return record;
}

// An empty array stands for a null record pointer, as in the "null record" row.
int32_t notify(uint32_t message, const QByteArray& record)
{
    return Shell_NotifyIconA(message, record.isEmpty() ? nullptr : record.constData());
}

// With all three flags, an add sets the callback message, the icon and the tip at once.
constexpr uint32_t kAllFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

} // namespace

class TestShellNotifyIcon : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void addShowsIconWithTipUpToNul_data();
    void addShowsIconWithTipUpToNul();
    void refusalsChangeNothing_data();
    void refusalsChangeNothing();
    void modifyChangesOnlyWhatFlagsName();
    void iconsAreKeptPerWindowAndId();
    void iconGoesWithItsWindow();
    void mouseActivityReachesWindowAsCallbackMessage();
    void iconWaitsForNotificationArea();
    void replacementReceivesTheCalls();

private:
    // The window that most icons name; it lives for the whole test case, so its handle stays valid
    // throughout.
    QWidget m_window;
    HWND m_hWnd = 0;
    HICON m_red = 0;
    HICON m_blue = 0;
    // Optional so that init can build a new fake area and cleanup can destroy it;
    // iconWaitsForNotificationArea resets it to make calls with no fake area present.
    std::optional<support::ScopedFakeNotificationArea> m_area;
};

void TestShellNotifyIcon::initTestCase()
{
    // The desktop's own area is tried below: its icons must not reach the session's real panel.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Handles are made from Qt objects and must map back to them, which is why a value such as
    // 0x7FFF0000 that was never handed out is expected to be refused.
    m_hWnd = platform::windowHandle(&m_window);
    m_red = platform::iconHandle(filledIcon(Qt::red));
    m_blue = platform::iconHandle(filledIcon(Qt::blue));
    // The tests tell the red icon from the blue one by handle and cache key, so the two must
    // differ.
    QVERIFY(m_red != m_blue);
}

void TestShellNotifyIcon::init()
{
    m_area.emplace();
}

void TestShellNotifyIcon::cleanup()
{
    m_area.reset();
}

void TestShellNotifyIcon::addShowsIconWithTipUpToNul_data()
{
    QTest::addColumn<QByteArray>("tipField");
    QTest::addColumn<QString>("shownTip");

    QByteArray padded = QByteArray::fromHex("c8d1e4c7e3cc20d3e1dde4cfc7d1ed00");
    // Fills the 64-byte field with spaces after the NUL; only the bytes before the NUL may show.
    padded.append(64 - padded.size(), ' ');
    QTest::newRow("Arabic tip, NUL, spaces") << padded << QStringLiteral("برنامج سلفنداري");
    QTest::newRow("text behind the NUL") << QByteArray("shown\0hidden", 12) << QStringLiteral("shown");
    QTest::newRow("empty") << QByteArray(1, '\0') << QString();
    // With no NUL anywhere in the 64 bytes, only 63 characters are shown: the field's last byte
    // never reaches the tip.
    QTest::newRow("no NUL in the field") << QByteArray(64, 'x') << QString(63, QLatin1Char('x'));
}

void TestShellNotifyIcon::addShowsIconWithTipUpToNul()
{
    QFETCH(QByteArray, tipField);
    QFETCH(QString, shownTip);

    // Bytes behind the 88-byte record must never be read into the tip.
    const QByteArray record = recordBytes(m_hWnd, 1, kAllFlags, m_red, tipField) + QByteArray(16, 'y');

    QCOMPARE(notify(NIM_ADD, record), 1);
    const auto shown = m_area->tray().shown();
    QCOMPARE(shown.size(), size_t(1));
    // The handle must map back to m_window itself, not just to some live widget.
    QCOMPARE(shown[0]->window.data(), &m_window);
    QCOMPARE(shown[0]->icon.cacheKey(), platform::iconFromHandle(m_red)->cacheKey());
    QCOMPARE(shown[0]->tip, shownTip);
}

void TestShellNotifyIcon::refusalsChangeNothing_data()
{
    QTest::addColumn<bool>("addFirst");
    QTest::addColumn<uint>("message");
    QTest::addColumn<QByteArray>("record");

    // Built in the data function, which runs after initTestCase, so m_hWnd and m_red are already
    // set here.
    const QByteArray valid = recordBytes(m_hWnd, 1, kAllFlags, m_red, "second");
    // Holds the handle of a widget destroyed at the end of the block below: a handle that was
    // valid once but no longer is.
    HWND gone = 0;
    {
        QWidget window;
        gone = platform::windowHandle(&window);
    }

    QTest::newRow("null record") << false << NIM_ADD << QByteArray();
    QTest::newRow("cbSize 0") << false << NIM_ADD << withSize(valid, 0);
    QTest::newRow("cbSize 87") << false << NIM_ADD << withSize(valid, 87);
    QTest::newRow("cbSize 89") << false << NIM_ADD << withSize(valid, 89);
    // Sizes on either side of the record's own are refused, including the larger size a later
    // record layout would carry.
    QTest::newRow("cbSize of a later, larger record") << false << NIM_ADD << withSize(valid, 504);
    QTest::newRow("window handle 0") << false << NIM_ADD << recordBytes(0, 1, kAllFlags, m_red, "x");
    QTest::newRow("window handle never given out")
        << false << NIM_ADD << recordBytes(0x7FFF0000, 1, kAllFlags, m_red, "x");
    QTest::newRow("window that is gone") << false << NIM_ADD << recordBytes(gone, 1, kAllFlags, m_red, "x");
    QTest::newRow("icon handle never given out")
        << false << NIM_ADD << recordBytes(m_hWnd, 1, kAllFlags, 0x7FFF0000, "x");
    // The 3u is written as unsigned to match the uint column; the value must be refused as an
    // unknown message.
    QTest::newRow("unknown message") << false << 3u << valid;
    QTest::newRow("modify before add") << false << NIM_MODIFY << valid;
    QTest::newRow("delete before add") << false << NIM_DELETE << valid;
    QTest::newRow("duplicate add") << true << NIM_ADD << valid;
    // NIF_ICON names the icon field, so its unknown handle refuses the whole modify, and the tip
    // "second" must not be applied either.
    QTest::newRow("modify with an unknown icon") << true << NIM_MODIFY
                                                 << recordBytes(m_hWnd, 1, NIF_ICON | NIF_TIP, 0x7FFF0000, "second");
    QTest::newRow("modify of another id") << true << NIM_MODIFY << recordBytes(m_hWnd, 2, kAllFlags, m_red, "x");
}

void TestShellNotifyIcon::refusalsChangeNothing()
{
    QFETCH(bool, addFirst);
    QFETCH(uint, message);
    QFETCH(QByteArray, record);

    // Rows with addFirst start from one blue icon tipped "first", so a refusal that partly applied
    // would show as a changed tip or icon.
    if (addFirst)
        QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 1, kAllFlags, m_blue, "first")), 1);

    QCOMPARE(notify(message, record), 0);
    // icons holds every icon the tray has known, shown or not, so its count must equal what
    // existed before the refused call.
    const auto& icons = m_area->tray().icons;
    QCOMPARE(icons.size(), size_t(addFirst ? 1 : 0));
    if (addFirst) {
        QVERIFY(icons[0]->shown);
        QCOMPARE(icons[0]->tip, QStringLiteral("first"));
        QCOMPARE(icons[0]->icon.cacheKey(), platform::iconFromHandle(m_blue)->cacheKey());
    }
}

void TestShellNotifyIcon::modifyChangesOnlyWhatFlagsName()
{
    QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 1, kAllFlags, m_red, "one")), 1);

    // A field the flags leave out is not read: its unknown icon handle does no harm.
    QCOMPARE(notify(NIM_MODIFY, recordBytes(m_hWnd, 1, NIF_TIP, 0x7FFF0000, "two")), 1);
    auto shown = m_area->tray().shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0]->tip, QStringLiteral("two"));
    QCOMPARE(shown[0]->icon.cacheKey(), platform::iconFromHandle(m_red)->cacheKey());

    // Only NIF_ICON is set, so the tip "three" in the record is ignored and the tip stays "two".
    QCOMPARE(notify(NIM_MODIFY, recordBytes(m_hWnd, 1, NIF_ICON, m_blue, "three")), 1);
    shown = m_area->tray().shown();
    // A modify updates the existing entry in place rather than adding a second one.
    QCOMPARE(m_area->tray().icons.size(), size_t(1));
    QCOMPARE(shown[0]->tip, QStringLiteral("two"));
    QCOMPARE(shown[0]->icon.cacheKey(), platform::iconFromHandle(m_blue)->cacheKey());
}

void TestShellNotifyIcon::iconsAreKeptPerWindowAndId()
{
    QWidget other;
    const HWND otherHandle = platform::windowHandle(&other);

    QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 1, kAllFlags, m_red, "w1")), 1);
    QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 2, kAllFlags, m_red, "w2")), 1);
    QCOMPARE(notify(NIM_ADD, recordBytes(otherHandle, 1, kAllFlags, m_red, "o1")), 1);
    QCOMPARE(m_area->tray().shown().size(), size_t(3));

    // The second delete of the same window and id finds nothing and returns 0.
    QCOMPARE(notify(NIM_DELETE, recordBytes(m_hWnd, 2, 0, 0, "")), 1);
    QCOMPARE(notify(NIM_DELETE, recordBytes(m_hWnd, 2, 0, 0, "")), 0);
    // Deleted icons stay in the list with shown cleared, so indices 0 to 2 keep the order of the
    // adds.
    const auto& icons = m_area->tray().icons;
    QVERIFY(icons[0]->shown);
    QVERIFY(!icons[1]->shown);
    QVERIFY(icons[2]->shown);

    // A removed id is free for a new icon.
    QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 2, kAllFlags, m_blue, "again")), 1);
    QCOMPARE(m_area->tray().shown().size(), size_t(3));
    // The re-add is appended at the back instead of reviving the hidden entry at index 1, and the
    // shown count is again three.
    QCOMPARE(m_area->tray().icons.back()->tip, QStringLiteral("again"));
}

void TestShellNotifyIcon::iconGoesWithItsWindow()
{
    // Allocated on the heap so it can be deleted partway through the test while its icon is still
    // added.
    auto* window = new QWidget;
    const HWND handle = platform::windowHandle(window);
    QCOMPARE(notify(NIM_ADD, recordBytes(handle, 1, kAllFlags, m_red, "tip")), 1);
    QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 1, kAllFlags, m_red, "stays")), 1);

    // Destroying the widget alone removes its icon from the shown ones; no NIM_DELETE is sent.
    delete window;

    const auto shown = m_area->tray().shown();
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0]->tip, QStringLiteral("stays"));
    // Once its widget is gone the handle names nothing, so a modify through it is refused.
    QCOMPARE(notify(NIM_MODIFY, recordBytes(handle, 1, NIF_TIP, 0, "late")), 0);
}

void TestShellNotifyIcon::mouseActivityReachesWindowAsCallbackMessage()
{
    // A second, separately logged window gets an icon added without NIF_MESSAGE, so its activity
    // must deliver nothing.
    support::WindowMessageLog log(&m_window);
    QWidget silent;
    support::WindowMessageLog silentLog(&silent);

    QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 7, kAllFlags, m_red, "", 0x0200)), 1);
    QCOMPARE(notify(NIM_ADD, recordBytes(platform::windowHandle(&silent), 1, NIF_ICON | NIF_TIP, m_red, "")), 1);
    const auto icons = m_area->tray().icons;

    // Each activity reaches the window as the record's callback message, with the id in wParam and
    // the mouse message in lParam, as the expected table below lists.
    icons[0]->activity(platform::WM_LBUTTONDOWN);
    icons[0]->activity(platform::WM_LBUTTONDBLCLK);
    icons[1]->activity(platform::WM_LBUTTONDOWN);
    // Changing only the callback message redirects later activity, while the id stays 7.
    QCOMPARE(notify(NIM_MODIFY, recordBytes(m_hWnd, 7, NIF_MESSAGE, 0, "", 0x8001)), 1);
    icons[0]->activity(platform::WM_RBUTTONUP);
    // Deliveries are posted, so they are flushed before the log is read.
    QCoreApplication::sendPostedEvents();

    QCOMPARE(log.entries().size(), size_t(3));
    const std::array<std::array<int64_t, 3>, 3> expected{{
        {0x0200, 7, platform::WM_LBUTTONDOWN},
        {0x0200, 7, platform::WM_LBUTTONDBLCLK},
        {0x8001, 7, platform::WM_RBUTTONUP},
    }};
    for (size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(int64_t(log.entries()[i].message), expected[i][0]);
        QCOMPARE(int64_t(log.entries()[i].wParam), expected[i][1]);
        QCOMPARE(int64_t(log.entries()[i].lParam), expected[i][2]);
    }
    QVERIFY(silentLog.entries().empty());
}

void TestShellNotifyIcon::iconWaitsForNotificationArea()
{
    // With no fake area, the calls go to the desktop's own area, which initTestCase keeps off the
    // real session bus.
    m_area.reset();

    // A tray that comes later shows the icon: the add is carried out and the icon waits for it.
    QCOMPARE(notify(NIM_ADD, recordBytes(m_hWnd, 1, kAllFlags, m_red, "tip")), 1);
    QCOMPARE(notify(NIM_MODIFY, recordBytes(m_hWnd, 1, NIF_TIP, 0, "later tip")), 1);
    QCOMPARE(notify(NIM_DELETE, recordBytes(m_hWnd, 1, 0, 0, "")), 1);
}

void TestShellNotifyIcon::replacementReceivesTheCalls()
{
    std::vector<std::pair<uint32_t, const void*>> calls;
    const QByteArray record = recordBytes(m_hWnd, 1, kAllFlags, m_red, "tip");
    // Until it is removed, the replacement takes every call: its 42 comes back unchanged and the
    // fake tray sees nothing.
    replaceShellNotifyIcon([&calls](uint32_t message, const void* data) {
        calls.emplace_back(message, data);
        return int32_t(42);
    });

    QCOMPARE(Shell_NotifyIconA(NIM_DELETE, record.constData()), 42);
    QVERIFY(m_area->tray().icons.empty());

    // Passing nullptr restores the built-in function. Afterwards the add reaches the tray while
    // calls stays at one, and the stored pointer shows the replacement got the caller's own
    // buffer.
    QVERIFY(replaceShellNotifyIcon(nullptr));
    QCOMPARE(notify(NIM_ADD, record), 1);
    QCOMPARE(calls.size(), size_t(1));
    QCOMPARE(calls[0].first, NIM_DELETE);
    QCOMPARE(calls[0].second, static_cast<const void*>(record.constData()));
    QCOMPARE(m_area->tray().shown().size(), size_t(1));
}

QTEST_MAIN(TestShellNotifyIcon)
#include "tst_shellnotifyicon.moc"
