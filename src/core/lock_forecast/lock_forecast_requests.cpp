#include "core/lock_forecast/lock_forecast_requests.hpp"

namespace ondrel::lock_forecast {

json::Read<ForecastScript> ForecastScript::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct ForecastScript", 3);
  if (!reader) return Unexpected(std::move(reader).error());
  ForecastScript out;
  reader->required("sql", out.sql);
  reader->required("scope", out.scope);
  // Optional by key, but an array must still hold it (as null or a number).
  if (value.is_array()) {
    reader->required("cursorOffset", out.cursor_offset);
  } else {
    reader->optional("cursorOffset", out.cursor_offset);
  }
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<ForecastLocksRequest> ForecastLocksRequest::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct ForecastLocksRequest", 7);
  if (!reader) return Unexpected(std::move(reader).error());
  ForecastLocksRequest out;
  reader->required("profileId", out.profile_id);
  reader->absent_or("statements", out.statements);
  reader->optional("script", out.script);
  reader->required("inTransaction", out.in_transaction);
  reader->absent_or("safer", out.safer);
  reader->optional("defaultSchema", out.default_schema);
  reader->optional("editorId", out.editor_id);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<LiveRelationRequest> LiveRelationRequest::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct LiveRelationRequest", 2);
  if (!reader) return Unexpected(std::move(reader).error());
  LiveRelationRequest out;
  reader->required("oid", out.oid);
  reader->required("mode", out.mode);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<ForecastLocksLiveRequest> ForecastLocksLiveRequest::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct ForecastLocksLiveRequest", 3);
  if (!reader) return Unexpected(std::move(reader).error());
  ForecastLocksLiveRequest out;
  reader->required("profileId", out.profile_id);
  reader->required("relations", out.relations);
  reader->optional("editorId", out.editor_id);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

}  // namespace ondrel::lock_forecast
