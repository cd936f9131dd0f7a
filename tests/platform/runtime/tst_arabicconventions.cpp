#include "platform/runtime/ArabicConventions.h"
#include "platform/runtime/ArabicMessageBox.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/UnhandledErrors.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Qt's texts in Arabic and the two message boxes the platform shows, left-to-right runs kept whole.
class TestArabicConventions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void errorBox();
    void farewellBoxShowsItsWholeTitle();

private:
    // Runs SHOW, which opens a modal box, and hands the box to INSPECT before closing it by its button.
    void inspectModalBox(const std::function<void()>& show, const std::function<void(QMessageBox&)>& inspect);
};

namespace {
const QString FSI(QChar(0x2068));
const QString PDI(QChar(0x2069));

// Qt's own Arabic for the OK button, as its translations give it.
QString qtArabicOk()
{
    const QString ok = QCoreApplication::translate("QPlatformTheme", "OK");
    return ok.isRightToLeft() ? ok : QStringLiteral("(Qt's OK is not translated: %1)").arg(ok);
}
} // namespace

void TestArabicConventions::initTestCase()
{
    QVERIFY2(platform::installArabicConventions(), "Qt's Arabic translations are not installed (qt6-translations-l10n)");
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
}

void TestArabicConventions::inspectModalBox(const std::function<void()>& show,
                                            const std::function<void(QMessageBox&)>& inspect)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        inspect(*box);
        box->button(QMessageBox::Ok)->click();
    });
    show();
    QVERIFY2(seen, "no modal message box showed");
}

void TestArabicConventions::errorBox()
{
    const QString path = QStringLiteral("/home/parent/Desktop/tarbalun-lessons/pictures/D.jpg");
    const platform::PlatformError error(QStringLiteral("تحميل الصورة «%1»").arg(path), QStringLiteral("الملف غير موجود"));
    QString text, detail, okText, title;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool detailLinesWhole = false;
    inspectModalBox([&] { platform::reportUnhandledError(error); },
                    [&](QMessageBox& box) {
                        text = box.text();
                        detail = box.informativeText();
                        okText = box.button(QMessageBox::Ok)->text();
                        title = box.windowTitle();
                        direction = box.layoutDirection();
                        // Each line of the detail fits its label: a path is not broken over two lines.
                        for (QLabel* label : box.findChildren<QLabel*>())
                            if (label->text() == detail) {
                                int longest = 0;
                                for (const QString& line : detail.split(QLatin1Char('\n')))
                                    longest = qMax(longest, label->fontMetrics().horizontalAdvance(line));
                                detailLinesWhole = label->contentsRect().width() >= longest;
                            }
                    });
    // A plain sentence first, then what failed, on which file, and why, with the path kept whole.
    QVERIFY(!text.contains(QLatin1Char('/')));
    QVERIFY(text.endsWith(QLatin1Char('.')));
    QCOMPARE(detail, "التفاصيل: تعذّر تحميل الصورة «" + FSI + path + PDI + "».\nالسبب: الملف غير موجود");
    QVERIFY(detailLinesWhole);
    QCOMPARE(okText, qtArabicOk());
    QCOMPARE(direction, Qt::RightToLeft);
}

void TestArabicConventions::farewellBoxShowsItsWholeTitle()
{
    const QString title = QStringLiteral("مكتبة زنكلوني للمعلومات الدينية");
    int width = 0;
    QString okText;
    inspectModalBox([&] { platform::MsgBox(QStringLiteral("زنكلوني يتمنى لكم الفائدة ويسألكم الدعاء"), platform::vbOKOnly, title); },
                    [&](QMessageBox& box) {
                        width = box.width();
                        okText = box.button(QMessageBox::Ok)->text();
                    });
    QVERIFY2(width >= platform::widthForTitle(title), qPrintable(QString::number(width)));
    QVERIFY(platform::widthForTitle(title) > QFontMetrics(QApplication::font()).horizontalAdvance(title));
    QCOMPARE(okText, qtArabicOk());
}

QTEST_MAIN(TestArabicConventions)
#include "tst_arabicconventions.moc"
