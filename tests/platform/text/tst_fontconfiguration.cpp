/*
 * Checks that platform::setUpFontConfiguration installs a current fontconfig configuration that is
 * a separate object from the one fontconfig builds by its own default start, yet resolves every
 * listed request to the same text. initTestCase loads the reference configuration first and only
 * then runs the setup. Each data row goes through match() once per configuration. match() parses
 * the request, applies substitutions, matches and unparses the result, so any difference in file,
 * face or rendering settings shows up as unequal text. cleanupTestCase destroys the reference.
 */
#include "platform/text/FontConfiguration.h"

#include <QtTest>
#include <fontconfig/fontconfig.h>

class TestFontConfiguration : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void matchesLikeFontconfigsOwnStart_data();
    void matchesLikeFontconfigsOwnStart();

private:
    FcConfig* m_ownStart = nullptr;
};

namespace {

// Everything fontconfig hands to the text renderer for a request: the file and face, and the
// rendering settings (hinting, antialiasing, subpixel order, LCD filter, embolden...).
QByteArray match(FcConfig* config, const char* request)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    // The configuration's own rules run before the defaults fill the remaining gaps, so a rule
    // sees the request as written.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    QByteArray text;
    // A failed match leaves the text empty, which the test rejects before comparing.
    if (found) {
        FcChar8* name = FcNameUnparse(found);
        text = reinterpret_cast<const char*>(name);
        FcStrFree(name);
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    return text;
}

} // namespace

void TestFontConfiguration::initTestCase()
{
    m_ownStart = FcInitLoadConfigAndFonts();
    QVERIFY(m_ownStart);
    platform::setUpFontConfiguration();
    // The two configurations must be distinct objects, or the comparison would match a
    // configuration against itself.
    QVERIFY(FcConfigGetCurrent() != m_ownStart);
}

void TestFontConfiguration::cleanupTestCase()
{
    FcConfigDestroy(m_ownStart);
}

void TestFontConfiguration::matchesLikeFontconfigsOwnStart_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("letter keys") << QByteArray("Times New Roman:bold:pixelsize=16");
    QTest::newRow("captions") << QByteArray("Noto Sans Arabic:pixelsize=12");
    QTest::newRow("Arabic fallback") << QByteArray("sans-serif:lang=ar:pixelsize=12");
    QTest::newRow("a face the system lacks") << QByteArray("MS Sans Serif:pixelsize=11");
    QTest::newRow("monospace, small") << QByteArray("monospace:pixelsize=9");
}

// The same files in the same order make the same matches with the same rendering settings.
void TestFontConfiguration::matchesLikeFontconfigsOwnStart()
{
    QFETCH(QByteArray, request);
    const QByteArray ours = match(FcConfigGetCurrent(), request.constData());
    // Without this, two failed matches would compare equal and pass.
    QVERIFY(!ours.isEmpty());
    QCOMPARE(ours, match(m_ownStart, request.constData()));
}

// Runs without a QApplication.
QTEST_APPLESS_MAIN(TestFontConfiguration)
#include "tst_fontconfiguration.moc"
