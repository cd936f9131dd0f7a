// The floor for the start-up and memory figures: the least any Qt Widgets program pays to show the
// main window's content. The same 550 x 462 window with its title, the sunken picture frame with
// the words the empty frame shows a child (bold, at 1.6 times the captions' size, wrapped and
// centred 16 px inside it), the keypad's frame, the 26 letter keys in bold "Times New Roman" and
// the five command captions in "Noto Sans Arabic", all at their places; no skin, no icon, no tray,
// no sound, no lesson code.

#include "main_window/Form1Design.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

using platform::twipsRect;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(Form1Design::kCaption));
    window.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    window.resize(twipsRect(Form1Design::kClient).size());

    auto* picture = new QFrame(&window);
    picture->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    picture->setLineWidth(2);
    picture->setGeometry(twipsRect(Form1Design::kPic1));
    auto* hint = new QLabel(QStringLiteral("اضغط حرفًا من الحروف لترى صورته وتسمع صوته"), picture);
    QFont hintFont = window.font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 1.6);
    hintFont.setBold(true);
    hint->setFont(hintFont);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setGeometry(picture->contentsRect().adjusted(16, 16, -16, -16));
    auto* keypad = new QGroupBox(&window);
    keypad->setGeometry(twipsRect(Form1Design::kFrame1));

    const QFont letterFont(QStringLiteral("Times New Roman"), 12, QFont::Bold);
    for (const LetterEntry& entry : kLetterCatalogue) {
        auto* key = new QPushButton(QString(QChar(entry.letter)), keypad);
        key->setGeometry(twipsRect(entry.box()));
        key->setFont(letterFont);
    }
    for (const CommandEntry& command : kCommandRow)
        (new QPushButton(QString::fromUtf8(command.caption), keypad))->setGeometry(twipsRect(command.box));

    window.show();
    return QApplication::exec();
}
