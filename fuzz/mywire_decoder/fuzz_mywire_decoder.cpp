// Feeds arbitrary bytes to the MySQL client's decoders as a server would send them: framed into
// packets (optionally through the compression layer), pushed through the login machine or the
// reply tracker of a command, rows split into cells and every cell decoded by its column's type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mywire/login.hpp"
#include "mywire/messages.hpp"
#include "mywire/packet.hpp"
#include "mywire/reply.hpp"
#include "mywire/rows.hpp"
#include "mywire/value.hpp"

namespace {

void decode_batch(const mywire::RowBatch& batch, const std::vector<mywire::Column>& columns) {
  for (std::size_t r = 0; r < batch.size(); ++r) {
    for (std::size_t c = 0; c < columns.size() && c < batch.columns(); ++c) {
      (void)mywire::decode_value(columns[c], batch.format(), batch.cell(r, c));
    }
  }
}

void run_reply(mywire::ReplyKind kind, std::uint32_t caps, mywire::PacketFramer& framer, std::string_view rest) {
  mywire::Reply reply(kind, caps);
  mywire::RowBatch batch;
  const auto format = kind == mywire::ReplyKind::execute ? mywire::RowFormat::binary : mywire::RowFormat::text;
  while (!rest.empty() && !reply.done()) {
    auto packet = framer.next(rest);
    if (!packet || !*packet) return;
    rest.remove_prefix((*packet)->consumed);
    auto event = reply.on_packet((*packet)->payload);
    if (!event) return;
    if (*event == mywire::ReplyEvent::columns) batch.reset(reply.columns().size(), format);
    if (*event == mywire::ReplyEvent::row) {
      const auto added = format == mywire::RowFormat::text ? batch.append_text_row((*packet)->payload)
                                                           : batch.append_binary_row((*packet)->payload, reply.columns());
      if (!added) return;
      decode_batch(batch, reply.columns());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the consumer and the negotiated capabilities.
  const unsigned mode = data[0] % 5;
  const bool compressed = (data[0] & 0x40) != 0;
  const std::uint32_t caps = mywire::capability::protocol_41 |
                             ((data[0] & 0x80) != 0 ? mywire::capability::deprecate_eof | mywire::capability::session_track : 0);
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string plain;
  if (compressed) {
    mywire::CompressionFramer frames(1 << 20);
    while (!input.empty()) {
      auto taken = frames.next(input, plain);
      if (!taken || *taken == 0) break;
      input.remove_prefix(*taken);
    }
    input = plain;
  }
  mywire::PacketFramer framer(1 << 20);
  framer.set_check_sequence(!compressed);
  switch (mode) {
    case 0: {
      mywire::LoginOptions options;
      options.user = "u";
      options.password = "pw";
      options.tls = mywire::TlsMode::disable;
      options.allow_server_public_key = true;
      mywire::LoginMachine machine(std::move(options));
      bool greeted = false;
      while (!input.empty()) {
        auto packet = framer.next(input);
        if (!packet || !*packet) break;
        input.remove_prefix((*packet)->consumed);
        auto action = greeted ? machine.on_packet((*packet)->payload) : machine.on_greeting((*packet)->payload);
        greeted = true;
        if (!action || action->kind == mywire::LoginAction::Kind::done) break;
      }
      break;
    }
    case 1: run_reply(mywire::ReplyKind::query, caps, framer, input); break;
    case 2: run_reply(mywire::ReplyKind::execute, caps, framer, input); break;
    case 3: run_reply(mywire::ReplyKind::prepare, caps, framer, input); break;
    case 4: {
      // Single messages decoded directly.
      (void)mywire::parse_ok(input, caps);
      (void)mywire::parse_err(input);
      (void)mywire::parse_eof(input);
      (void)mywire::parse_column(input);
      (void)mywire::parse_greeting(input);
      (void)mywire::parse_auth_switch(input);
      break;
    }
  }
  return 0;
}
