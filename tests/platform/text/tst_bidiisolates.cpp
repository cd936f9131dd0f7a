/*
 * Checks that platform::isolateLeftToRight wraps left-to-right runs inside Arabic text in Unicode
 * isolate marks. isolates_data supplies pairs of input and expected output, and isolates runs each
 * row through the function. In the expected rows, a run inside closed guillemets opens with FSI
 * and any other run opens with LRI, and each run is closed by PDI.
 */
#include "platform/text/BidiIsolates.h"

#include <QtTest>

// Left-to-right runs inside Arabic text, wrapped so that they show as written.
class TestBidiIsolates : public QObject {
    Q_OBJECT

private slots:
    void isolates_data();
    void isolates();
};

namespace {
// Unicode bidi controls: U+2066 is LRI, which forces left-to-right; U+2068 is FSI, which takes its
// direction from the first strong character; U+2069 is PDI, which closes either one.
const QString LRI(QChar(0x2066));
const QString FSI(QChar(0x2068));
const QString PDI(QChar(0x2069));
} // namespace

void TestBidiIsolates::isolates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("path in quotes") << "تحميل الصورة «/tmp/x/D.jpg»" << "تحميل الصورة «" + FSI + "/tmp/x/D.jpg" + PDI + "»";
    QTest::newRow("Arabic folder in quotes")
        << "تحميل الصورة «/home/دروس/D.jpg»" << "تحميل الصورة «" + FSI + "/home/دروس/D.jpg" + PDI + "»";
    QTest::newRow("Latin words after a colon")
        << "تعذّرت قراءة الملف: Permission denied" << "تعذّرت قراءة الملف: " + LRI + "Permission denied" + PDI;
    QTest::newRow("identifier in brackets")
        << "استدعاء محرك الواجهات (المعرّف 0x60020006)" << "استدعاء محرك الواجهات (المعرّف " + LRI + "0x60020006" + PDI + ")";
    // The trailing full stop and the newline stay outside the isolate, so PDI comes directly after
    // VT_I4.
    QTest::newRow("sentence full stop stays outside")
        << "والمطلوب VT_I4.\nالسبب" << "والمطلوب " + LRI + "VT_I4" + PDI + ".\nالسبب";
    // Digits and slashes between Arabic letters get no isolate, so the expected text equals the
    // input.
    QTest::newRow("dates and digits untouched") << "انتاج: 1/صفر/1429هج" << "انتاج: 1/صفر/1429هج";
    QTest::newRow("plain Arabic untouched") << "زنكلوني يتمنى لكم الفائدة" << "زنكلوني يتمنى لكم الفائدة";
    // With no closing guillemet, the run to the end of the text opens with LRI instead of FSI and
    // still ends with PDI.
    QTest::newRow("unclosed quote") << "الملف «/tmp/x" << "الملف «" + LRI + "/tmp/x" + PDI;
    // clang-format on
}

void TestBidiIsolates::isolates()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The comparison is exact, so one extra or missing mark fails the row.
    QCOMPARE(platform::isolateLeftToRight(text), shown);
}

QTEST_MAIN(TestBidiIsolates)
#include "tst_bidiisolates.moc"
