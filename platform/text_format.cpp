// UTF-16 printf-style formatting and UTF-8 conversion shared by the platforms.
#include "text_format.h"

#include <cstdio>
#include <cstring>

namespace {

// One conversion: flags, width and precision as printf reads them.
struct Conversion {
  bool left = false, plus = false, space = false, zero = false;
  int width = 0;
  // -1 means that no precision was given, which differs from 0: "%f" prints six decimals, "%.0f"
  // none.
  int precision = -1;
};

// Widens body to the field width, counted in UTF-16 units; a longer body is never cut. Left
// alignment wins over zero filling, and zeros are used only when numeric is set.
void Pad(std::u16string& out, const std::u16string& body, const Conversion& conversion, bool numeric) {
  int pad = conversion.width - static_cast<int>(body.size());
  if (pad <= 0) {
    out += body;
    return;
  }
  if (conversion.left) {
    out += body;
    out.append(static_cast<size_t>(pad), u' ');
  } else if (conversion.zero && numeric) {
    // Zeros go after the sign.
    size_t signLength = (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) ? 1 : 0;
    // With width 5, "-5" becomes "-0005": sign, three zeros, then the digit.
    out += body.substr(0, signLength);
    out.append(static_cast<size_t>(pad), u'0');
    out += body.substr(signLength);
  } else {
    out.append(static_cast<size_t>(pad), u' ');
    out += body;
  }
}

std::u16string Ascii(const char* text) {
  std::u16string result;
  // Going through unsigned char keeps bytes above 127 from turning into large values where char is
  // signed.
  for (const char* p = text; *p; ++p) result += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return result;
}

// Gives sign, precision zeros and digits; the width is left to Pad. With precision 3, -7 becomes
// "-007". A plus flag wins over a space flag.
std::u16string FormatInteger(long long value, const Conversion& conversion) {
  char digits[32];
  // Negating as unsigned also works for the smallest long long, whose positive counterpart does
  // not fit the signed type.
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  std::snprintf(digits, sizeof digits, "%llu", magnitude);
  std::u16string body;
  if (value < 0) body += u'-';
  else if (conversion.plus) body += u'+';
  else if (conversion.space) body += u' ';
  if (conversion.precision >= 0) {
    int zeros = conversion.precision - static_cast<int>(std::strlen(digits));
    if (zeros > 0) body.append(static_cast<size_t>(zeros), u'0');
  }
  body += Ascii(digits);
  return body;
}

// Builds a small printf pattern, such as "%+.2f", and lets snprintf do the rounding. Width and
// zero filling are left out of it because Pad applies them afterwards. Decimals are capped at 40.
std::u16string FormatFloat(double value, const Conversion& conversion) {
  char format[16];
  int precision = conversion.precision < 0 ? 6 : (conversion.precision > 40 ? 40 : conversion.precision);
  std::snprintf(format, sizeof format, "%%%s%s.%df", conversion.plus ? "+" : "", conversion.space ? " " : "", precision);
  char buffer[512];
  int length = std::snprintf(buffer, sizeof buffer, format, value);
  if (length < 0) return u"";
  if (static_cast<size_t>(length) >= sizeof buffer) {
    // Huge values: format again into a buffer of the right size.
    std::string big(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&big[0], big.size(), format, value);
    big.resize(static_cast<size_t>(length));
    return Ascii(big.c_str());
  }
  return Ascii(buffer);
}

}  // namespace

// Copies plain characters and reads each conversion in the fixed order flags, width, precision,
// length, type. "%05d" with -5 gives "-0005". Arguments are taken by the type the pattern names,
// so they must match it in order and size. A null pattern gives an empty text.
std::u16string FormatUtf16V(const char16_t* pattern, va_list args) {
  std::u16string out;
  if (!pattern) return out;
  for (const char16_t* p = pattern; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    // Remembered so that a conversion not known here can be copied out whole.
    const char16_t* start = p;
    ++p;
    if (*p == u'%') {
      out += u'%';
      continue;
    }
    Conversion conversion;
    // A 0 is a flag only in this loop, before the width: in "%010d" the first 0 is the flag and 10
    // the width.
    for (;; ++p) {
      if (*p == u'-') conversion.left = true;
      else if (*p == u'+') conversion.plus = true;
      else if (*p == u' ') conversion.space = true;
      else if (*p == u'0') conversion.zero = true;
      else break;
    }
    while (*p >= u'0' && *p <= u'9') {
      // Stops growing at 10000 or more, so a long row of digits can't overflow the int (99999 is
      // the largest possible); the remaining digits are still skipped.
      if (conversion.width < 10000) conversion.width = conversion.width * 10 + (*p - u'0');
      ++p;
    }
    if (*p == u'.') {
      ++p;
      conversion.precision = 0;
      while (*p >= u'0' && *p <= u'9') {
        if (conversion.precision < 10000) conversion.precision = conversion.precision * 10 + (*p - u'0');
        ++p;
      }
    }
    bool isLong = false;
    // h changes nothing, since a short is passed as an int anyway.
    while (*p == u'l' || *p == u'h') {
      isLong = isLong || *p == u'l';
      ++p;
    }
    switch (*p) {
      case u'd':
      case u'i': {
        long long value = isLong ? va_arg(args, long) : va_arg(args, int);
        // A given precision turns zero filling off, as in printf: "%05.3d" with 7 gives two spaces
        // and "007".
        Pad(out, FormatInteger(value, conversion), conversion, conversion.precision < 0);
        break;
      }
      case u'f': {
        double value = va_arg(args, double);
        Pad(out, FormatFloat(value, conversion), conversion, true);
        break;
      }
      case u's': {
        // Strings are UTF-16, unlike printf's. The precision cuts only after the whole text has
        // been read, so the text must end in a NUL even when a precision is given.
        const char16_t* text = va_arg(args, const char16_t*);
        std::u16string body = text ? std::u16string(text) : std::u16string(u"(null)");
        if (conversion.precision >= 0 && body.size() > static_cast<size_t>(conversion.precision)) body.resize(static_cast<size_t>(conversion.precision));
        Pad(out, body, conversion, false);
        break;
      }
      default:
        // Unknown or cut-off conversion: keep the characters as they stand.
        out.append(start, static_cast<size_t>(p - start));
        // At the end of the pattern the loop must not step on, or it would pass the terminator.
        // "50%" comes out unchanged.
        if (!*p) return out;
        out += *p;
        break;
    }
  }
  return out;
}

std::u16string FormatUtf16(const char16_t* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::u16string result = FormatUtf16V(pattern, args);
  va_end(args);
  return result;
}

// Converts exactly `length` units, so a NUL inside is kept as a zero byte.
std::string Utf16ToUtf8(const char16_t* text, int length) {
  std::string out;
  if (!text) return out;
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below
      // as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Half a pair has no valid UTF-8 form, so the replacement character takes its place.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Four, six and six bits: 0x3042 becomes E3 81 82.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  return Utf16ToUtf8(text.data(), static_cast<int>(text.size()));
}
