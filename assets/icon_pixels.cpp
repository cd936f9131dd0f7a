// Writes the icons' pixels as a C++ header, at build time: the window takes them straight from
// memory, with no PNG to inflate while the program starts. Qt's own reader decodes each file here,
// so the table holds the very pixels that reading the file at run time would give.
//   icon_pixels OUTPUT.h SIZE:FILE.png...

#include <QImage>
#include <QSaveFile>
#include <QString>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: icon_pixels OUTPUT.h SIZE:FILE.png...\n");
        return 2;
    }
    QString text;
    QTextStream out(&text);
    out << "#pragma once\n// Made by assets/icon_pixels from desktop/icons/: 32-bit ARGB, row by row.\n\n"
           "#include <cstdint>\n\nstruct IconPixels {\n    int size;\n    const std::uint32_t* argb;\n};\n\n";
    QStringList entries;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const int size = argument.section(u':', 0, 0).toInt();
        const QString path = argument.section(u':', 1);
        QImage image(path, "PNG");
        if (image.isNull() || image.width() != size || image.height() != size) {
            std::fprintf(stderr, "icon_pixels: %s is not a %d px square PNG\n", qPrintable(path), size);
            return 1;
        }
        image.convertTo(QImage::Format_ARGB32);
        out << "inline constexpr std::uint32_t kIcon" << size << "[] = {";
        for (int y = 0; y < size; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            out << "\n   ";
            for (int x = 0; x < size; ++x)
                out << " 0x" << QString::number(line[x], 16).rightJustified(8, u'0') << ',';
        }
        out << "\n};\n";
        entries << QStringLiteral("{%1, kIcon%1}").arg(size);
    }
    out << "\ninline constexpr IconPixels kIconPixels[] = {" << entries.join(QStringLiteral(", ")) << "};\n";
    out.flush();
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "icon_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
