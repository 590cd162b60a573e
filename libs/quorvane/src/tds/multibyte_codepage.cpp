// Shift_JIS, EUC-KR, Big5 and gb18030 as the WHATWG Encoding Standard decodes and encodes them,
// in strict mode: any error ends the conversion.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "quorvane/tds/codepage.hpp"
#include "multibyte_codepage.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane::detail {
namespace {

bool in(std::uint8_t b, std::uint8_t lo, std::uint8_t hi) { return b >= lo && b <= hi; }

std::optional<char32_t> gb_range_code_point(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return std::nullopt;
  if (pointer >= 189000) return 0x10000 + pointer - 189000;
  if (pointer == 7457) return 0xE7C7;
  const auto* end = kGb18030Ranges + kGb18030RangeCount;
  const auto* it = std::upper_bound(kGb18030Ranges, end, pointer,
                                    [](std::uint32_t p, const Gb18030Range& r) { return p < r.pointer; });
  if (it == kGb18030Ranges) return std::nullopt;
  --it;
  return it->code_point + (pointer - it->pointer);
}

std::optional<std::uint32_t> gb_range_pointer(char32_t cp) {
  if (cp == 0xE7C7) return 7457;
  if (cp >= 0x10000) return 189000 + (cp - 0x10000);
  const Gb18030Range* best = nullptr;
  for (std::size_t i = 0; i < kGb18030RangeCount; ++i) {
    if (kGb18030Ranges[i].code_point <= cp) best = &kGb18030Ranges[i];
  }
  if (best == nullptr) return std::nullopt;
  return best->pointer + (cp - best->code_point);
}

// Code point -> first pointer (or the WHATWG exceptions), built once per encoding.
const std::unordered_map<char32_t, std::uint32_t>& reverse(TextEncoding e) {
  static std::once_flag once[4];
  static std::unordered_map<char32_t, std::uint32_t> maps[4];
  const int k = e == TextEncoding::ShiftJis ? 0 : e == TextEncoding::EucKr ? 1 : e == TextEncoding::Big5 ? 2 : 3;
  std::call_once(once[k], [&] {
    auto& m = maps[k];
    const char32_t* table = k == 0 ? kShiftJisIndex : k == 1 ? kEucKrIndex : k == 2 ? kBig5Index : kGb18030Index;
    const std::size_t n = k == 0 ? 11280 : k == 1 ? 23940 : k == 2 ? 19782 : 23940;
    for (std::size_t p = 0; p < n; ++p) {
      if (table[p] == 0) continue;
      if (k == 0 && p >= 8272 && p <= 8835) continue;  // Shift_JIS never encodes to these
      if (k == 2 && p < (0xA1 - 0x81) * 157) continue;  // nor Big5 to HKSCS-only pointers
      const char32_t cp = table[p];
      const bool last_wins = k == 2 && (cp == 0x2550 || cp == 0x255E || cp == 0x2561 || cp == 0x256A ||
                                        cp == 0x5341 || cp == 0x5345);
      if (last_wins) m[cp] = static_cast<std::uint32_t>(p);
      else m.emplace(cp, static_cast<std::uint32_t>(p));
    }
  });
  return maps[k];
}

}  // namespace

std::optional<std::string> decode_multibyte(TextEncoding e, std::span<const std::uint8_t> in_bytes) {
  std::string out;
  out.reserve(in_bytes.size() * 3 / 2);
  const std::size_t n = in_bytes.size();
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t b = in_bytes[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    switch (e) {
      case TextEncoding::ShiftJis: {
        if (b == 0x80) { append_utf8(out, 0x80); ++i; continue; }
        if (in(b, 0xA1, 0xDF)) { append_utf8(out, 0xFF61 + (b - 0xA1)); ++i; continue; }
        if (!(in(b, 0x81, 0x9F) || in(b, 0xE0, 0xFC)) || i + 1 >= n) return std::nullopt;
        const std::uint8_t t = in_bytes[i + 1];
        if (!(in(t, 0x40, 0x7E) || in(t, 0x80, 0xFC))) return std::nullopt;
        const std::uint32_t p = (b - (b < 0xA0 ? 0x81 : 0xC1)) * 188 + t - (t < 0x7F ? 0x40 : 0x41);
        const char32_t cp = (p >= 8836 && p <= 10715) ? 0xE000 + (p - 8836) : kShiftJisIndex[p];
        if (cp == 0) return std::nullopt;
        append_utf8(out, cp);
        i += 2;
        continue;
      }
      case TextEncoding::EucKr: {
        if (!in(b, 0x81, 0xFE) || i + 1 >= n) return std::nullopt;
        const std::uint8_t t = in_bytes[i + 1];
        if (!in(t, 0x41, 0xFE)) return std::nullopt;
        const char32_t cp = kEucKrIndex[(b - 0x81) * 190 + (t - 0x41)];
        if (cp == 0) return std::nullopt;
        append_utf8(out, cp);
        i += 2;
        continue;
      }
      case TextEncoding::Big5: {
        if (!in(b, 0x81, 0xFE) || i + 1 >= n) return std::nullopt;
        const std::uint8_t t = in_bytes[i + 1];
        if (!(in(t, 0x40, 0x7E) || in(t, 0xA1, 0xFE))) return std::nullopt;
        const std::uint32_t p = (b - 0x81) * 157 + t - (t < 0x7F ? 0x40 : 0x62);
        // Four pointers decode to a letter and a combining mark.
        if (p == 1133 || p == 1135 || p == 1164 || p == 1166) {
          append_utf8(out, p < 1164 ? 0x00CA : 0x00EA);
          append_utf8(out, (p == 1133 || p == 1164) ? 0x0304 : 0x030C);
          i += 2;
          continue;
        }
        const char32_t cp = kBig5Index[p];
        if (cp == 0) return std::nullopt;
        append_utf8(out, cp);
        i += 2;
        continue;
      }
      case TextEncoding::Gb18030: {
        if (b == 0x80) { append_utf8(out, 0x20AC); ++i; continue; }
        if (b == 0xFF || i + 1 >= n) return std::nullopt;
        const std::uint8_t t = in_bytes[i + 1];
        if (in(t, 0x30, 0x39)) {
          if (i + 3 >= n || !in(in_bytes[i + 2], 0x81, 0xFE) || !in(in_bytes[i + 3], 0x30, 0x39)) return std::nullopt;
          const std::uint32_t p = ((b - 0x81) * 10 + (t - 0x30)) * 1260 + (in_bytes[i + 2] - 0x81) * 10 + (in_bytes[i + 3] - 0x30);
          const auto cp = gb_range_code_point(p);
          if (!cp) return std::nullopt;
          append_utf8(out, *cp);
          i += 4;
          continue;
        }
        if (!(in(t, 0x40, 0x7E) || in(t, 0x80, 0xFE))) return std::nullopt;
        const char32_t cp = kGb18030Index[(b - 0x81) * 190 + t - (t < 0x7F ? 0x40 : 0x41)];
        if (cp == 0) return std::nullopt;
        append_utf8(out, cp);
        i += 2;
        continue;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

bool encode_multibyte_code_point(TextEncoding e, char32_t cp, Bytes& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<std::uint8_t>(cp));
    return true;
  }
  if (e == TextEncoding::ShiftJis) {
    if (cp == 0x80) { out.push_back(0x80); return true; }
    if (cp == 0xA5) { out.push_back(0x5C); return true; }
    if (cp == 0x203E) { out.push_back(0x7E); return true; }
    if (cp >= 0xFF61 && cp <= 0xFF9F) { out.push_back(static_cast<std::uint8_t>(cp - 0xFF61 + 0xA1)); return true; }
    if (cp == 0x2212) cp = 0xFF0D;
  }
  if (e == TextEncoding::Gb18030 && cp == 0xE5E5) return false;
  const auto& m = reverse(e);
  const auto it = m.find(cp);
  if (it == m.end()) {
    if (e != TextEncoding::Gb18030) return false;
    auto p = gb_range_pointer(cp);
    if (!p) return false;
    std::uint32_t v = *p;
    const std::uint8_t b1 = static_cast<std::uint8_t>(v / 12600 + 0x81);
    v %= 12600;
    const std::uint8_t b2 = static_cast<std::uint8_t>(v / 1260 + 0x30);
    v %= 1260;
    out.insert(out.end(), {b1, b2, static_cast<std::uint8_t>(v / 10 + 0x81), static_cast<std::uint8_t>(v % 10 + 0x30)});
    return true;
  }
  const std::uint32_t p = it->second;
  switch (e) {
    case TextEncoding::ShiftJis: {
      const std::uint32_t lead = p / 188, trail = p % 188;
      out.push_back(static_cast<std::uint8_t>(lead + (lead < 0x1F ? 0x81 : 0xC1)));
      out.push_back(static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x41)));
      return true;
    }
    case TextEncoding::EucKr:
      out.push_back(static_cast<std::uint8_t>(p / 190 + 0x81));
      out.push_back(static_cast<std::uint8_t>(p % 190 + 0x41));
      return true;
    case TextEncoding::Big5: {
      const std::uint32_t trail = p % 157;
      out.push_back(static_cast<std::uint8_t>(p / 157 + 0x81));
      out.push_back(static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x62)));
      return true;
    }
    default: {
      const std::uint32_t trail = p % 190;
      out.push_back(static_cast<std::uint8_t>(p / 190 + 0x81));
      out.push_back(static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x41)));
      return true;
    }
  }
}

}  // namespace quorvane::detail
