#include "quorvane/tds/collation.hpp"

#include <array>

#include "quorvane/tds/wire.hpp"

namespace quorvane {
namespace {

struct Range {
  std::uint16_t lo, hi;
  TextEncoding enc;
};

using E = TextEncoding;

constexpr Range kSortIds[] = {
    {50, 54, E::Windows1252},   {71, 75, E::Windows1252},   {183, 186, E::Windows1252}, {210, 217, E::Windows1252},
    {80, 98, E::Windows1250},   {104, 108, E::Windows1251}, {112, 114, E::Windows1253}, {120, 122, E::Windows1253},
    {124, 124, E::Windows1253}, {128, 130, E::Windows1254}, {136, 138, E::Windows1255}, {144, 146, E::Windows1256},
    {152, 160, E::Windows1257}, {192, 193, E::ShiftJis},    {200, 200, E::ShiftJis},    {194, 195, E::EucKr},
    {196, 197, E::Big5},        {201, 202, E::Big5},        {198, 199, E::Gb18030},     {203, 203, E::Gb18030},
    {204, 206, E::Windows874},
};

constexpr Range kLcids[] = {
    // windows-1252
    {0x0403, 0x0403, E::Windows1252}, {0x0406, 0x0407, E::Windows1252}, {0x0409, 0x040C, E::Windows1252},
    {0x040F, 0x0410, E::Windows1252}, {0x0413, 0x0414, E::Windows1252}, {0x0416, 0x0417, E::Windows1252},
    {0x041D, 0x041D, E::Windows1252}, {0x0421, 0x0421, E::Windows1252}, {0x042B, 0x042B, E::Windows1252},
    {0x042D, 0x042E, E::Windows1252}, {0x0432, 0x0432, E::Windows1252}, {0x0434, 0x0438, E::Windows1252},
    {0x043B, 0x043B, E::Windows1252}, {0x043E, 0x043E, E::Windows1252}, {0x0441, 0x0441, E::Windows1252},
    {0x0452, 0x0452, E::Windows1252}, {0x0456, 0x0456, E::Windows1252}, {0x045D, 0x045E, E::Windows1252},
    {0x0462, 0x0462, E::Windows1252}, {0x0464, 0x0464, E::Windows1252}, {0x0468, 0x0468, E::Windows1252},
    {0x046A, 0x046C, E::Windows1252}, {0x046E, 0x0470, E::Windows1252}, {0x0478, 0x0478, E::Windows1252},
    {0x047A, 0x047A, E::Windows1252}, {0x047C, 0x047C, E::Windows1252}, {0x047E, 0x047E, E::Windows1252},
    {0x0482, 0x0484, E::Windows1252}, {0x0486, 0x0488, E::Windows1252}, {0x0807, 0x0807, E::Windows1252},
    {0x0809, 0x080A, E::Windows1252}, {0x080C, 0x080C, E::Windows1252}, {0x0810, 0x0810, E::Windows1252},
    {0x0813, 0x0814, E::Windows1252}, {0x0816, 0x0816, E::Windows1252}, {0x081D, 0x081D, E::Windows1252},
    {0x082E, 0x082E, E::Windows1252}, {0x083B, 0x083C, E::Windows1252}, {0x083E, 0x083E, E::Windows1252},
    {0x085D, 0x085D, E::Windows1252}, {0x085F, 0x085F, E::Windows1252}, {0x086B, 0x086B, E::Windows1252},
    {0x0C07, 0x0C07, E::Windows1252}, {0x0C09, 0x0C0A, E::Windows1252}, {0x0C0C, 0x0C0C, E::Windows1252},
    {0x0C3B, 0x0C3B, E::Windows1252}, {0x0C6B, 0x0C6B, E::Windows1252}, {0x1007, 0x1007, E::Windows1252},
    {0x1009, 0x100A, E::Windows1252}, {0x100C, 0x100C, E::Windows1252}, {0x103B, 0x103B, E::Windows1252},
    {0x1407, 0x1407, E::Windows1252}, {0x1409, 0x140A, E::Windows1252}, {0x140C, 0x140C, E::Windows1252},
    {0x143B, 0x143B, E::Windows1252}, {0x1809, 0x180A, E::Windows1252}, {0x180C, 0x180C, E::Windows1252},
    {0x183B, 0x183B, E::Windows1252}, {0x1C09, 0x1C0A, E::Windows1252}, {0x1C3B, 0x1C3B, E::Windows1252},
    {0x2009, 0x200A, E::Windows1252}, {0x203B, 0x203B, E::Windows1252}, {0x2409, 0x240A, E::Windows1252},
    {0x243B, 0x243B, E::Windows1252}, {0x2809, 0x280A, E::Windows1252}, {0x2C09, 0x2C0A, E::Windows1252},
    {0x3009, 0x300A, E::Windows1252}, {0x3409, 0x340A, E::Windows1252}, {0x380A, 0x380A, E::Windows1252},
    {0x3C0A, 0x3C0A, E::Windows1252}, {0x4009, 0x400A, E::Windows1252}, {0x4409, 0x440A, E::Windows1252},
    {0x4809, 0x480A, E::Windows1252}, {0x4C0A, 0x4C0A, E::Windows1252}, {0x500A, 0x500A, E::Windows1252},
    {0x540A, 0x540A, E::Windows1252},
    // Unicode-only locales
    {0x0439, 0x043A, E::Utf16Le}, {0x0445, 0x044F, E::Utf16Le}, {0x0451, 0x0451, E::Utf16Le},
    {0x0453, 0x0454, E::Utf16Le}, {0x0457, 0x0457, E::Utf16Le}, {0x045A, 0x045B, E::Utf16Le},
    {0x0461, 0x0461, E::Utf16Le}, {0x0463, 0x0463, E::Utf16Le}, {0x0465, 0x0465, E::Utf16Le},
    {0x0481, 0x0481, E::Utf16Le}, {0x0845, 0x0845, E::Utf16Le},
    // windows-1256
    {0x0401, 0x0401, E::Windows1256}, {0x0420, 0x0420, E::Windows1256}, {0x0429, 0x0429, E::Windows1256},
    {0x0480, 0x0480, E::Windows1256}, {0x048C, 0x048C, E::Windows1256}, {0x0801, 0x0801, E::Windows1256},
    {0x0C01, 0x0C01, E::Windows1256}, {0x1001, 0x1001, E::Windows1256}, {0x1401, 0x1401, E::Windows1256},
    {0x1801, 0x1801, E::Windows1256}, {0x1C01, 0x1C01, E::Windows1256}, {0x2001, 0x2001, E::Windows1256},
    {0x2401, 0x2401, E::Windows1256}, {0x2801, 0x2801, E::Windows1256}, {0x2C01, 0x2C01, E::Windows1256},
    {0x3001, 0x3001, E::Windows1256}, {0x3401, 0x3401, E::Windows1256}, {0x3801, 0x3801, E::Windows1256},
    {0x3C01, 0x3C01, E::Windows1256}, {0x4001, 0x4001, E::Windows1256},
    // windows-1251
    {0x0402, 0x0402, E::Windows1251}, {0x0419, 0x0419, E::Windows1251}, {0x0422, 0x0423, E::Windows1251},
    {0x0428, 0x0428, E::Windows1251}, {0x042F, 0x042F, E::Windows1251}, {0x043F, 0x0440, E::Windows1251},
    {0x0444, 0x0444, E::Windows1251}, {0x0450, 0x0450, E::Windows1251}, {0x046D, 0x046D, E::Windows1251},
    {0x0485, 0x0485, E::Windows1251}, {0x082C, 0x082C, E::Windows1251}, {0x0843, 0x0843, E::Windows1251},
    {0x0850, 0x0850, E::Windows1251}, {0x0C1A, 0x0C1A, E::Windows1251}, {0x1C1A, 0x1C1A, E::Windows1251},
    {0x201A, 0x201A, E::Windows1251},
    // windows-1250
    {0x0405, 0x0405, E::Windows1250}, {0x040E, 0x040E, E::Windows1250}, {0x0415, 0x0415, E::Windows1250},
    {0x0418, 0x0418, E::Windows1250}, {0x041A, 0x041C, E::Windows1250}, {0x0424, 0x0424, E::Windows1250},
    {0x0442, 0x0442, E::Windows1250}, {0x081A, 0x081A, E::Windows1250}, {0x101A, 0x101A, E::Windows1250},
    {0x141A, 0x141A, E::Windows1250}, {0x181A, 0x181A, E::Windows1250},
    // the rest
    {0x0425, 0x0427, E::Windows1257}, {0x0827, 0x0827, E::Windows1257}, {0x041F, 0x041F, E::Windows1254},
    {0x042C, 0x042C, E::Windows1254}, {0x0443, 0x0443, E::Windows1254}, {0x0404, 0x0404, E::Big5},
    {0x0C04, 0x0C04, E::Big5},        {0x1404, 0x1404, E::Big5},        {0x0804, 0x0804, E::Gb18030},
    {0x1004, 0x1004, E::Gb18030},     {0x0408, 0x0408, E::Windows1253}, {0x040D, 0x040D, E::Windows1255},
    {0x042A, 0x042A, E::Windows1258}, {0x041E, 0x041E, E::Windows874},  {0x0411, 0x0411, E::ShiftJis},
    {0x0412, 0x0412, E::EucKr},
};

template <std::size_t N>
const Range* find(const Range (&table)[N], unsigned key) {
  for (const auto& r : table) {
    if (key >= r.lo && key <= r.hi) return &r;
  }
  return nullptr;
}

}  // namespace

TdsResult<TextEncoding> Collation::encoding() const {
  const unsigned lcid = info & 0xFFFF;
  const Range* hit = sort_id != 0 ? find(kSortIds, sort_id) : find(kLcids, lcid);
  if (hit != nullptr) return hit->enc;
  std::string hex = hex_lower(lcid);
  while (hex.size() < 2) hex.insert(hex.begin(), '0');
  return fail(TdsError::encoding("encoding: unspported encoding (LCID: 0x" + hex + ", sort ID: " +
                                 std::to_string(sort_id) + ")"));
}

std::string Collation::display() const {
  auto e = encoding();
  return e ? std::string(encoding_name(*e)) : std::string("None");
}

}  // namespace quorvane
