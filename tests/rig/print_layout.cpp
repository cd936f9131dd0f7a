// Prints, as a bash file for the end-to-end rig to source, where each control of the two windows
// lies: its rectangle in its window's client area, in pixels at scale 1, from the tables the
// windows are built from, and which control each accessible name (a caption, mostly) stands for.
// The cases then find a control by the name a user or a screen reader knows it by, and the layout
// lives in one place.

#include "about_window/Form2Design.h"
#include "main_window/Form1Design.h"

#include <QRect>
#include <QString>
#include <cstdio>

namespace {

void control(const char* name, const QString& accessibleName, QRect rect)
{
    std::printf("RIG_CONTROL[%s]='%d %d %d %d'\n", name, rect.x(), rect.y(), rect.width(), rect.height());
    if (!accessibleName.isEmpty())
        std::printf("RIG_NAMED['%s']=%s\n", accessibleName.toUtf8().constData(), name);
}

// A control inside a frame: the frame's place plus the control's place within it, each rounded
// to pixels on its own, as the window places them.
QRect within(const platform::TwipsBox& frame, const platform::TwipsBox& box)
{
    return platform::twipsRect(box).translated(platform::twipsRect(frame).topLeft());
}

} // namespace

int main()
{
    std::printf("# Made by print_layout from the windows' tables; rig.sh sources it.\n");
    control("Pic1", {}, platform::twipsRect(Form1Design::kPic1));
    control("Frame1", {}, platform::twipsRect(Form1Design::kFrame1));
    for (const LetterEntry& entry : kLetterCatalogue)
        control(entry.button, QString(QChar(entry.letter)), within(Form1Design::kFrame1, entry.box()));
    for (const CommandEntry& command : kCommandRow)
        control(command.button, QString::fromUtf8(command.caption), within(Form1Design::kFrame1, command.box));

    control("Pictuer1", QString::fromUtf8(Form2Design::kPictuer1Name), platform::twipsRect(Form2Design::kPictuer1));
    control("Frame2", {}, platform::twipsRect(Form2Design::kFrame2));
    for (const CreditLine& line : kCredits)
        control(line.name, QString::fromUtf8(line.spoken ? line.spoken : line.text), within(Form2Design::kFrame2, line.box));
    return 0;
}
