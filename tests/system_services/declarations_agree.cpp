// The program declares the system functions, their constants and the tray record on its own
// (SystemFunctions.h, Module1.h), as a program of its kind does; the platform declares its side.
// This file sees both and fails to compile where they disagree. A C function declared twice with
// other parameter or result types is itself a compile error, so the functions need no check of
// their own beyond being seen together here.

#include "platform/shell/ShellExecute.h"
#include "platform/shell/ShellNotifyIcon.h"
#include "platform/shell/WindowMessage.h"
#include "platform/sound/SndPlaySound.h"
#include "system_services/Module1.h"
#include "system_services/SystemFunctions.h"

#include <cstddef>

namespace winmm = platform::winmm;
namespace shell32 = platform::shell32;

static_assert(SND_ASYNC == winmm::SND_ASYNC);
static_assert(SND_NODEFAULT == winmm::SND_NODEFAULT);
static_assert(SND_LOOP == winmm::SND_LOOP);

static_assert(SW_SHOWNORMAL == shell32::SW_SHOWNORMAL);

static_assert(NIM_ADD == shell32::NIM_ADD);
static_assert(NIM_MODIFY == shell32::NIM_MODIFY);
static_assert(NIM_DELETE == shell32::NIM_DELETE);
static_assert(NIF_MESSAGE == shell32::NIF_MESSAGE);
static_assert(NIF_ICON == shell32::NIF_ICON);
static_assert(NIF_TIP == shell32::NIF_TIP);

static_assert(WM_MOUSEMOVE == platform::WM_MOUSEMOVE);

// The record Module1 hands to Shell_NotifyIconA is read through the platform's layout.
// clang-format off
#define TARBALUN_SAME_FIELD(field)                                                                 \
    static_assert(offsetof(NOTIFYICONDATAA, field) == offsetof(shell32::NOTIFYICONDATAA, field)    \
                  && sizeof(NOTIFYICONDATAA::field) == sizeof(shell32::NOTIFYICONDATAA::field))
// clang-format on
static_assert(sizeof(NOTIFYICONDATAA) == sizeof(shell32::NOTIFYICONDATAA));
TARBALUN_SAME_FIELD(cbSize);
TARBALUN_SAME_FIELD(hWnd);
TARBALUN_SAME_FIELD(uID);
TARBALUN_SAME_FIELD(uFlags);
TARBALUN_SAME_FIELD(uCallbackMessage);
TARBALUN_SAME_FIELD(hIcon);
TARBALUN_SAME_FIELD(szTip);
#undef TARBALUN_SAME_FIELD
