#pragma once

// The main window as it is laid out: every control with its designer name, its place in twips
// within its container, its tab index and the texts it shows and speaks. The window builds itself
// from these tables, and so does everything else that needs to know where a control lies (the
// bench's floor, the end-to-end rig's layout); only the tests that check the layout keep figures of
// their own.

#include "platform/forms/MousePointer.h"
#include "platform/forms/Twips.h"

#include <QString>
#include <array>

struct Form1Design {
    static constexpr const char* kCaption = "برنامج: تعليم طربلون";
    // The window's client area.
    static constexpr platform::TwipsBox kClient{0, 0, 8250, 6930};
    // The picture frame, and the view the lesson's picture is stretched in (inside the frame).
    static constexpr platform::TwipsBox kPic1{120, 120, 8055, 5055};
    static constexpr platform::TwipsBox kImg1{0, 0, 8055, 5055};
    static constexpr int kPic1TabIndex = 9;
    // The keypad frame: the letter keys and the command row lie in it.
    static constexpr platform::TwipsBox kFrame1{120, 5160, 8055, 1695};
};

// One entry per capital letter: which button stands for it, where the button sits on the keypad,
// its place in the tab order and the lesson's two files.
struct LetterEntry {
    char letter; // the button's caption, A to Z
    const char* button; // the button's control name
    int row;
    int column;
    int tabIndex;

    QString pictureFile() const { return QString(QChar(letter)) + QStringLiteral(".jpg"); }
    QString soundFile() const { return QString(QChar(letter).toLower()) + QStringLiteral(".wav"); }
    // The button's place within Frame1: a grid of 720 × 480 twips cells.
    constexpr platform::TwipsBox box() const { return {120 + 720 * column, 240 + 480 * row, 615, 375}; }
};

// Button names do not follow the alphabet; this table is the only mapping.
// clang-format off
inline constexpr std::array<LetterEntry, 26> kLetterCatalogue{{
    {'A', "Command8", 0, 0, 8},   {'B', "Command7", 0, 1, 7},   {'C', "Command6", 0, 2, 6},
    {'D', "Command5", 0, 3, 5},   {'E', "Command4", 0, 4, 4},   {'F', "Command3", 0, 5, 3},
    {'G', "Command2", 0, 6, 2},   {'H', "Command1", 0, 7, 1},   {'I', "Command17", 0, 8, 17},
    {'J', "Command16", 0, 9, 16}, {'K', "Command15", 0, 10, 15}, {'L', "Command9", 1, 0, 18},
    {'M', "Command18", 1, 1, 19}, {'N', "Command19", 1, 2, 20}, {'O', "Command20", 1, 3, 21},
    {'P', "Command21", 1, 4, 22}, {'Q', "Command22", 1, 5, 23}, {'R', "Command23", 1, 6, 24},
    {'S', "Command24", 1, 7, 25}, {'T', "Command25", 1, 8, 26}, {'U', "Command26", 1, 9, 27},
    {'V', "Command27", 1, 10, 28}, {'W', "Command28", 2, 0, 29}, {'X', "Command29", 2, 1, 30},
    {'Y', "Command30", 2, 2, 31}, {'Z', "Command31", 2, 3, 32},
}};
// clang-format on

// The command row, right of the letters' third row, in the order it shows from left to right.
struct CommandEntry {
    const char* button; // the button's control name; Form1 has a <name>_Click for each
    platform::TwipsBox box; // within Frame1
    int tabIndex;
    const char* caption;
    const char* toolTip;
    // What a screen reader says after the caption, where the tool tip does not read well aloud:
    // where the button leads first, and no punctuation that a screen reader would name. Null: the
    // tool tip is read.
    const char* spoken;
    platform::MousePointer pointer;
};

// clang-format off
inline constexpr std::array<CommandEntry, 5> kCommandRow{{
    {"Command10", {3120, 1200, 855, 375}, 10, "نبذة", "حول البرنامج والمبرمج", nullptr,
     platform::MousePointer::ArrowQuestion},
    {"Command13", {4080, 1200, 855, 375}, 13, "الحوزة", "طلب العلم فريضة",
     "يفتح موقع الحوزة في المتصفح، طلب العلم فريضة", platform::MousePointer::ArrowQuestion},
    {"Command12", {5040, 1200, 855, 375}, 12, "المكتبة", "الكتاب خير جليس",
     "يفتح موقع المكتبة في المتصفح، الكتاب خير جليس", platform::MousePointer::ArrowQuestion},
    {"Command11", {6000, 1200, 855, 375}, 11, "الموقع", "لا تبخل علينا بزيارتك",
     "يفتح موقع المبرمج في المتصفح، لا تبخل علينا بزيارتك", platform::MousePointer::ArrowQuestion},
    {"Command14", {6960, 1200, 975, 375}, 14, "خروج", "زنكلوني يقول: رافقتك السلامة",
     "زنكلوني يقول، رافقتك السلامة", platform::MousePointer::NoDrop},
}};
// clang-format on
