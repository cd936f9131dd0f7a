// Writes the skin's bitmaps as ICO files, at build time. The style sheet loads its bitmaps by file
// name, and a file whose suffix no image plug-in claims (a PNG) makes Qt's reader load and query
// every image plug-in before its own PNG reader takes the file: about 1.7 M instructions while the
// program starts. The ICO plug-in claims its suffix and is the only one loaded. tst_skin holds the
// ICO files in the program against the PNGs' pixels.
//   skin_bitmaps OUTPUT_DIR FILE.png...   (writes OUTPUT_DIR/FILE.ico)

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

#include <cstdio>

int main(int argc, char** argv)
{
    // The ICO writer is a plug-in, which the application object lets Qt find.
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: skin_bitmaps OUTPUT_DIR FILE.png...\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "skin_bitmaps: cannot make %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        const QImage image(source, "PNG");
        if (image.isNull()) {
            std::fprintf(stderr, "skin_bitmaps: %s is not a PNG\n", argv[i]);
            return 1;
        }
        const QString target = output.filePath(QFileInfo(source).completeBaseName() + QStringLiteral(".ico"));
        QImageWriter writer(target, "ico");
        if (!writer.write(image)) {
            std::fprintf(stderr, "skin_bitmaps: cannot write %s: %s\n", qPrintable(target), qPrintable(writer.errorString()));
            return 1;
        }
    }
    return 0;
}
