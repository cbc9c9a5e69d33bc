#pragma once
// The platform's headers for the window code, in the one order that works:
// the core's names that the platform also defines as macros (LANG_ENGLISH,
// WM_USER, MessageBox, LoadString) are declared first, and the function-name
// macros are dropped afterwards so the core's members keep their names.
#include "core/dialog/messages.h"
#include "core/dialog/view.h"
#include "core/res/string_table.h"

// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dbt.h>
#include <richedit.h>
#include <shellapi.h>
// clang-format on

#undef MessageBox
#undef LoadString
