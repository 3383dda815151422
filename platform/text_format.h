// UTF-16 printf-style formatting and UTF-16 to UTF-8 conversion, shared by every platform so that
// measured and drawn texts agree.
#pragma once

#include <cstdarg>
#include <string>

// Formats a pattern: %d / %i with flags (- + space 0) and width, %s with a const char16_t* (a null
// pointer prints "(null)"), %f / %.Nf with a double, %%; anything else is copied as it stands.
// Never overruns: the result grows as needed.
std::u16string FormatUtf16V(const char16_t* pattern, va_list args);
std::u16string FormatUtf16(const char16_t* pattern, ...);

// UTF-16 (with surrogate pairs) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
std::string Utf16ToUtf8(const char16_t* text, int length);
