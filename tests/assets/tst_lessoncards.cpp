// The 26 lesson cards as shipped: each carries a restart marker after every row of blocks, where a
// lesson cuts the card in two and decodes the halves at once. A regeneration that drops the markers
// still shows every card, only a lesson slower; it fails here.

#include <QFile>
#include <QtTest>

#include <cstdio>
#include <jpeglib.h>

class TestLessonCards : public QObject {
    Q_OBJECT

private slots:
    void shippedCard_data();
    void shippedCard();
};

void TestLessonCards::shippedCard_data()
{
    QTest::addColumn<QString>("path");
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const QString name = QStringLiteral("%1.jpg").arg(QChar(letter));
        QTest::newRow(qPrintable(name)) << QStringLiteral(TARBALUN_LETTERS_DIR "/") + name;
    }
}

void TestLessonCards::shippedCard()
{
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray bytes = file.readAll();

    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const unsigned int blockWidth = unsigned(info.max_h_samp_factor) * DCTSIZE;
    const unsigned int blocksPerRow = (info.image_width + blockWidth - 1) / blockWidth;
    const bool interleaved = info.comps_in_scan == info.num_components;
    const bool progressive = info.progressive_mode;
    const unsigned int interval = info.restart_interval;
    jpeg_destroy_decompress(&info);

    QVERIFY(interleaved);
    QVERIFY(!progressive);
    QCOMPARE(interval, blocksPerRow);
}

QTEST_MAIN(TestLessonCards)
#include "tst_lessoncards.moc"
