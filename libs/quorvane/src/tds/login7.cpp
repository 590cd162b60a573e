#include "quorvane/tds/login7.hpp"

#include <cstdio>
#include <cstdlib>

#include "base/status_macros.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

std::size_t units(std::string_view text) { return utf16_length(text).value_or(0); }

void set_u16(Bytes& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

TdsLogin TdsLogin::make() { return TdsLogin{}; }

void TdsLogin::set_fed_auth_token(std::string_view token, bool echo, std::optional<std::array<std::uint8_t, 32>> nonce) {
  option_flags_3 |= 0x10;
  fed_auth_ = TdsFedAuthExtension{SecretText::copy_of(token), nonce, echo};
}

void TdsLogin::set_integrated_security(std::optional<Bytes> sspi) {
  sspi_ = std::move(sspi);
  if (sspi_) option_flags_2 |= 0x80;
  else option_flags_2 &= static_cast<std::uint8_t>(~0x80);
}

void TdsLogin::set_readonly(bool readonly) {
  if (readonly) type_flags |= 0x20;
  else type_flags &= 0x11;
}

std::size_t TdsLogin::encoded_len() const {
  std::size_t n = 94 + 2 * (units(host_name) + units(user_name) + units(password_.view()) + units(app_name) +
                            units(server_name) + units(database));
  if (sspi_) n += sspi_->size();
  if (fed_auth_) n += 15 + 2 * units(fed_auth_->token.view()) + (fed_auth_->nonce ? 32 : 0);
  return n;
}

TdsResult<Bytes> TdsLogin::encode() {
  for (std::string_view t : {std::string_view(host_name), std::string_view(user_name), password_.view(),
                             std::string_view(app_name), std::string_view(server_name), std::string_view(database)}) {
    if (!utf16_length(t)) {
      password_ = SecretText();
      fed_auth_.reset();
      return fail(TdsError::utf8());
    }
  }
  if (fed_auth_ && !utf16_length(fed_auth_->token.view())) {
    password_ = SecretText();
    fed_auth_.reset();
    return fail(TdsError::utf8());
  }
  const std::size_t total = encoded_len();
  if (total > 0xFFFF) {
    // 16-bit offsets cannot address a larger message; refuse rather than send a wrong one.
    password_ = SecretText();
    fed_auth_.reset();
    return fail(TdsError::protocol("LOGIN7 message of " + std::to_string(total) + " bytes exceeds 65535"));
  }
  Bytes out;
  out.reserve(total);
  const std::size_t capacity = out.capacity();
  put_u32(out, 0);
  put_u32(out, tds_version);
  put_u32(out, packet_size);
  put_u32(out, client_prog_version);
  put_u32(out, client_pid);
  put_u32(out, connection_id);
  put_u8(out, option_flags_1);
  put_u8(out, option_flags_2);
  put_u8(out, type_flags);
  put_u8(out, option_flags_3);
  put_u32(out, static_cast<std::uint32_t>(client_timezone));
  put_u32(out, client_lcid);
  // Slots are filled after the fixed part; reserve the table (36..93) as zeros first.
  out.resize(94, 0);
  std::size_t data = 94;
  std::size_t slot = 36;
  auto text_slot = [&](std::string_view text, bool obfuscate) {
    const std::size_t start = out.size();
    append_utf16le(out, text);
    if (obfuscate) {
      for (std::size_t i = start; i < out.size(); ++i) {
        const std::uint8_t b = out[i];
        out[i] = static_cast<std::uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5);
      }
    }
    set_u16(out, slot, static_cast<std::uint16_t>(data));
    set_u16(out, slot + 2, static_cast<std::uint16_t>((out.size() - start) / 2));
    data = out.size();
    slot += 4;
  };
  auto empty_slot = [&] {
    set_u16(out, slot, static_cast<std::uint16_t>(data));
    set_u16(out, slot + 2, 0);
    slot += 4;
  };
  text_slot(host_name, false);
  text_slot(user_name, false);
  text_slot(password_.view(), true);
  text_slot(app_name, false);
  text_slot(server_name, false);
  const std::size_t extension_slot = slot;
  empty_slot();  // extension, rewritten below
  empty_slot();  // client library name
  empty_slot();  // language
  text_slot(database, false);
  const std::uint8_t client_id[6] = {0, 0, 0, 0, 0x2A, 0};
  std::copy(client_id, client_id + 6, out.begin() + static_cast<std::ptrdiff_t>(slot));
  slot += 6;
  set_u16(out, slot, static_cast<std::uint16_t>(data));
  if (sspi_) {
    put_bytes(out, *sspi_);
    set_u16(out, slot + 2, static_cast<std::uint16_t>(sspi_->size()));
    data = out.size();
  }
  slot += 4;
  empty_slot();  // attach-database file
  empty_slot();  // change password
  // long SSPI length at 90 stays 0
  if (fed_auth_) {
    set_u16(out, extension_slot, static_cast<std::uint16_t>(data));
    set_u16(out, extension_slot + 2, 4);
    const std::size_t token_units = units(fed_auth_->token.view());
    put_u32(out, static_cast<std::uint32_t>(data + 4));
    put_u8(out, 0x02);
    put_u32(out, static_cast<std::uint32_t>(2 * token_units + 5 + (fed_auth_->nonce ? 32 : 0)));
    put_u8(out, static_cast<std::uint8_t>(0x02 | (fed_auth_->echo ? 1 : 0)));
    put_u32(out, static_cast<std::uint32_t>(2 * token_units));
    Bytes scratch;
    scratch.reserve(2 * token_units);
    append_utf16le(scratch, fed_auth_->token.view());
    put_bytes(out, scratch);
    wipe_and_release(scratch);
    if (fed_auth_->nonce) put_bytes(out, *fed_auth_->nonce);
    put_u8(out, 0xFF);
  }
  set_u32(out, 0, static_cast<std::uint32_t>(out.size()));
  if (out.capacity() != capacity || out.size() != total) {
    std::fputs("LOGIN7 encode buffer reallocated during encoding: a plaintext-equivalent password copy may have been "
               "left in freed heap. `encoded_len()` under-reserved.\n", stderr);
    std::abort();
  }
  password_ = SecretText();
  fed_auth_.reset();
  return out;
}

TdsStatus encode_login(TdsLogin& login, Bytes& out) {
  ONDREL_ASSIGN_OR_RETURN(auto encoded, login.encode());
  // Grow first, so the buffer never moves (and leaves a copy behind) once it holds the secret.
  out.reserve(out.size() + encoded.size());
  put_bytes(out, encoded);
  wipe_and_release(encoded);
  return {};
}

}  // namespace quorvane
