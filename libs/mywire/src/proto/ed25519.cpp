// Ed25519 signing on the twisted Edwards curve over 2^255 - 19, in the compact form with sixteen
// 16-bit limbs. OpenSSL signs only from a 32-byte seed, while MariaDB's method derives the key from
// the SHA-512 of a password of any length, so the group arithmetic is done here. Signing runs once
// per login; constant-time selection keeps the secret scalar out of branches and addresses.
#include "ed25519.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>

namespace mywire::detail {
namespace {

using i64 = std::int64_t;
using u8 = std::uint8_t;
using Field = i64[16];

const Field field_zero = {0};
const Field field_one = {1};
// 2d, d = -121665/121666, and the base point's coordinates.
const Field d2 = {0xf159, 0x26b2, 0x9b94, 0xebd6, 0xb156, 0x8283, 0x149a, 0x00e0,
                  0xd130, 0xeef3, 0x80f2, 0x198e, 0xfce7, 0x56df, 0xd9dc, 0x2406};
const Field base_x = {0xd51a, 0x8f25, 0x2d60, 0xc956, 0xa7b2, 0x9525, 0xc760, 0x692c,
                      0xdc5c, 0xfdd6, 0xe231, 0xc0a4, 0x53fe, 0xcd6e, 0x36d3, 0x2169};
const Field base_y = {0x6658, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666,
                      0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666, 0x6666};
// The group order l = 2^252 + 27742317777372353535851937790883648493, little-endian bytes.
const i64 order[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                       0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0x10};

void copy(Field out, const Field in) { std::memcpy(out, in, sizeof(Field)); }

void carry(Field o) {
  for (int i = 0; i < 16; ++i) {
    o[i] += i64{1} << 16;
    const i64 c = o[i] >> 16;
    o[(i + 1) * (i < 15)] += c - 1 + 37 * (c - 1) * (i == 15);
    o[i] -= c * 65536;
  }
}

// Swaps p and q when b is 1, without a branch.
void select(Field p, Field q, int b) {
  const i64 mask = ~(i64{b} - 1);
  for (int i = 0; i < 16; ++i) {
    const i64 t = mask & (p[i] ^ q[i]);
    p[i] ^= t;
    q[i] ^= t;
  }
}

void pack_field(u8* out, const Field n) {
  Field t;
  Field m;
  copy(t, n);
  carry(t);
  carry(t);
  carry(t);
  for (int j = 0; j < 2; ++j) {
    m[0] = t[0] - 0xffed;
    for (int i = 1; i < 15; ++i) {
      m[i] = t[i] - 0xffff - ((m[i - 1] >> 16) & 1);
      m[i - 1] &= 0xffff;
    }
    m[15] = t[15] - 0x7fff - ((m[14] >> 16) & 1);
    const int b = static_cast<int>((m[15] >> 16) & 1);
    m[14] &= 0xffff;
    select(t, m, 1 - b);
  }
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = static_cast<u8>(t[i] & 0xff);
    out[2 * i + 1] = static_cast<u8>((t[i] >> 8) & 0xff);
  }
}

u8 parity(const Field a) {
  u8 d[32];
  pack_field(d, a);
  return d[0] & 1;
}

void add_f(Field o, const Field a, const Field b) {
  for (int i = 0; i < 16; ++i) o[i] = a[i] + b[i];
}
void sub_f(Field o, const Field a, const Field b) {
  for (int i = 0; i < 16; ++i) o[i] = a[i] - b[i];
}
void mul_f(Field o, const Field a, const Field b) {
  i64 t[31] = {0};
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) t[i + j] += a[i] * b[j];
  }
  for (int i = 0; i < 15; ++i) t[i] += 38 * t[i + 16];
  for (int i = 0; i < 16; ++i) o[i] = t[i];
  carry(o);
  carry(o);
}
void invert(Field o, const Field in) {
  Field c;
  copy(c, in);
  for (int a = 253; a >= 0; --a) {
    mul_f(c, c, c);
    if (a != 2 && a != 4) mul_f(c, c, in);
  }
  copy(o, c);
}

// Points in extended coordinates (X, Y, Z, T).
using Point = Field[4];

void point_add(Point p, Point q) {
  Field a, b, c, d, t, e, f, g, h;
  sub_f(a, p[1], p[0]);
  sub_f(t, q[1], q[0]);
  mul_f(a, a, t);
  add_f(b, p[0], p[1]);
  add_f(t, q[0], q[1]);
  mul_f(b, b, t);
  mul_f(c, p[3], q[3]);
  mul_f(c, c, d2);
  mul_f(d, p[2], q[2]);
  add_f(d, d, d);
  sub_f(e, b, a);
  sub_f(f, d, c);
  add_f(g, d, c);
  add_f(h, b, a);
  mul_f(p[0], e, f);
  mul_f(p[1], h, g);
  mul_f(p[2], g, f);
  mul_f(p[3], e, h);
}

void point_swap(Point p, Point q, u8 b) {
  for (int i = 0; i < 4; ++i) select(p[i], q[i], b);
}

void pack_point(u8* out, Point p) {
  Field tx, ty, zi;
  invert(zi, p[2]);
  mul_f(tx, p[0], zi);
  mul_f(ty, p[1], zi);
  pack_field(out, ty);
  out[31] ^= static_cast<u8>(parity(tx) << 7);
}

void scalar_base(Point p, const u8* s) {
  Point q;
  copy(q[0], base_x);
  copy(q[1], base_y);
  copy(q[2], field_one);
  mul_f(q[3], base_x, base_y);
  copy(p[0], field_zero);
  copy(p[1], field_one);
  copy(p[2], field_one);
  copy(p[3], field_zero);
  for (int i = 255; i >= 0; --i) {
    const u8 b = (s[i / 8] >> (i & 7)) & 1;
    point_swap(p, q, b);
    point_add(q, p);
    point_add(p, p);
    point_swap(p, q, b);
  }
}

// r = x mod l, for x of 64 signed limbs of 8 bits.
void mod_order(u8* r, i64 x[64]) {
  for (int i = 63; i >= 32; --i) {
    i64 c = 0;
    int j = i - 32;
    for (; j < i - 12; ++j) {
      x[j] += c - 16 * x[i] * order[j - (i - 32)];
      c = (x[j] + 128) >> 8;
      x[j] -= c * 256;
    }
    x[j] += c;
    x[i] = 0;
  }
  i64 c = 0;
  for (int j = 0; j < 32; ++j) {
    x[j] += c - (x[31] >> 4) * order[j];
    c = x[j] >> 8;
    x[j] &= 255;
  }
  for (int j = 0; j < 32; ++j) x[j] -= c * order[j];
  for (int i = 0; i < 32; ++i) {
    x[i + 1] += x[i] >> 8;
    r[i] = static_cast<u8>(x[i] & 255);
  }
}

void reduce(u8* r64) {
  i64 x[64];
  for (int i = 0; i < 64; ++i) x[i] = r64[i];
  std::memset(r64, 0, 64);
  mod_order(r64, x);
}

void sha512(u8* out, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha512(), nullptr);
  EVP_DigestUpdate(ctx, a.data(), a.size());
  EVP_DigestUpdate(ctx, b.data(), b.size());
  EVP_DigestUpdate(ctx, c.data(), c.size());
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, out, &len);
  EVP_MD_CTX_free(ctx);
}

std::string_view view(const u8* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

}  // namespace

std::string ed25519_sign(std::string_view expanded, std::string_view message) {
  u8 a[32];
  std::memcpy(a, expanded.data(), 32);
  a[0] &= 248;
  a[31] &= 127;
  a[31] |= 64;
  Point p;
  u8 public_key[32];
  scalar_base(p, a);
  pack_point(public_key, p);

  u8 r[64];
  sha512(r, expanded.substr(32, 32), message);
  reduce(r);
  u8 big_r[32];
  scalar_base(p, r);
  pack_point(big_r, p);

  u8 k[64];
  sha512(k, view(big_r, 32), view(public_key, 32), message);
  reduce(k);
  i64 x[64] = {0};
  for (int i = 0; i < 32; ++i) x[i] = r[i];
  for (int i = 0; i < 32; ++i) {
    for (int j = 0; j < 32; ++j) x[i + j] += k[i] * i64{a[j]};
  }
  u8 s[32];
  mod_order(s, x);

  std::string signature(view(big_r, 32));
  signature.append(view(s, 32));
  OPENSSL_cleanse(a, sizeof a);
  OPENSSL_cleanse(r, sizeof r);
  OPENSSL_cleanse(x, sizeof x);
  return signature;
}

}  // namespace mywire::detail
