#pragma once

// The About window as it is laid out: the author's portrait beside a frame of credit lines, each
// control with its designer name, its place in twips within its container, its tab index and the
// texts it shows and speaks. The window builds itself from these tables, and the end-to-end rig's
// layout reads them too; only the tests that check the layout keep figures of their own.

#include "platform/forms/Twips.h"

#include <array>

struct Form2Design {
    static constexpr const char* kCaption = "حول البرنامج";
    // The window's client area.
    static constexpr platform::TwipsBox kClient{0, 0, 3930, 2520};
    // The author's portrait, a picture box with a border, and the frame of credit lines.
    static constexpr platform::TwipsBox kPictuer1{120, 120, 1575, 2295};
    static constexpr const char* kPictuer1ToolTip = "حياك الله وبياك";
    // What it is and what it does come first; the greeting of the tool tip follows.
    static constexpr const char* kPictuer1Name = "صورة المبرمج";
    static constexpr const char* kPictuer1Spoken = "يفتح موقع المبرمج في المتصفح، حياك الله وبياك";
    static constexpr platform::TwipsBox kFrame2{1800, 0, 2055, 2415};
};

// A credit line: a label in Frame2.
struct CreditLine {
    const char* name;
    platform::TwipsBox box;
    int tabIndex;
    bool title;
    const char* text;
    // How a screen reader is to say the line, where the text itself would come out wrong: dashes,
    // colons and slashes named aloud, dates as digits, the address as symbols. Null: as written.
    const char* spoken;
};

// Top to bottom. Lines 3, 4 and 8 are the author's own: name, town and country, e-mail address.
inline constexpr std::array<CreditLine, 8> kCredits{{
    {"SkinLabel1", {120, 240, 1815, 255}, 9, true, "طربلون", nullptr},
    {"SkinLabel2", {600, 600, 975, 255}, 8, false, "برمجة وإعداد", nullptr},
    {"SkinLabel3", {360, 840, 1575, 255}, 7, false, "عبدالله الزنكلوني", nullptr},
    {"SkinLabel4", {480, 1080, 1215, 255}, 6, false, "سترة - البحرين", "سترة، البحرين"},
    {"SkinLabel5", {240, 1320, 1695, 255}, 5, false, "انتاج: 1/صفر/1429هج", "انتاج، الأول من شهر صفر، سنة ألف وأربعمئة وتسع وعشرين للهجرة"},
    {"SkinLabel6", {120, 1560, 1815, 255}, 4, false, "الموافق:8/فبراير/2008م", "الموافق، الثامن من فبراير، سنة ألفين وثمانية للميلاد"},
    {"SkinLabel7", {120, 1920, 1815, 255}, 3, false, "راسلنا على العنوان التالي", nullptr},
    {"SkinLabel8", {120, 2160, 1815, 255}, 2, false, "az@zankaloni.example", "az آت zankaloni دوت example"},
}};
