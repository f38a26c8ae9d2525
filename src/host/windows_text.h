// Windows speaks UTF-16 and the program UTF-8: the conversions at the seam,
// and the errno that stands for a Win32 error.
#pragma once

#include <string>
#include <string_view>

// False when `text` is not UTF-8.
bool to_wide(std::string_view text, std::wstring& wide);
// An unpaired surrogate (a name no UTF-8 spells) becomes U+FFFD.
std::string to_utf8(std::wstring_view wide);
int errno_for(unsigned long win32_error);
