// The export of "Register.dll" that the launcher calls: shows the account
// registration window modally and returns when the player has closed it.
// The launcher passes 0 (no owner window); the result is not used.
#pragma once

inline constexpr char kCreateRegisterWindowExport[] = "CreateRegisterWindow";
using CreateRegisterWindowFn = int (*)(void* owner);
