#include "core/lock_forecast/lock_forecast_requests.hpp"

namespace ondrel::lock_forecast {

json::Read<ForecastScript> ForecastScript::from_json(const Json& value) {
  return json::read_record<ForecastScript>(value, "struct ForecastScript", 3,
                                           [&](json::RecordReader& r, ForecastScript& out) {
                                             r.required("sql", out.sql);
                                             r.required("scope", out.scope);
                                             // Optional by key, but an array must still hold it (as null or a number).
                                             if (value.is_array()) {
                                               r.required("cursorOffset", out.cursor_offset);
                                             } else {
                                               r.optional("cursorOffset", out.cursor_offset);
                                             }
                                           });
}

json::Read<ForecastLocksRequest> ForecastLocksRequest::from_json(const Json& value) {
  return json::read_record<ForecastLocksRequest>(value, "struct ForecastLocksRequest", 7,
                                                 [&](json::RecordReader& r, ForecastLocksRequest& out) {
                                                   r.required("profileId", out.profile_id);
                                                   r.absent_or("statements", out.statements);
                                                   r.optional("script", out.script);
                                                   r.required("inTransaction", out.in_transaction);
                                                   r.absent_or("safer", out.safer);
                                                   r.optional("defaultSchema", out.default_schema);
                                                   r.optional("editorId", out.editor_id);
                                                 });
}

json::Read<LiveRelationRequest> LiveRelationRequest::from_json(const Json& value) {
  return json::read_record<LiveRelationRequest>(value, "struct LiveRelationRequest", 2,
                                                [&](json::RecordReader& r, LiveRelationRequest& out) {
                                                  r.required("oid", out.oid);
                                                  r.required("mode", out.mode);
                                                });
}

json::Read<ForecastLocksLiveRequest> ForecastLocksLiveRequest::from_json(const Json& value) {
  return json::read_record<ForecastLocksLiveRequest>(value, "struct ForecastLocksLiveRequest", 3,
                                                     [&](json::RecordReader& r, ForecastLocksLiveRequest& out) {
                                                       r.required("profileId", out.profile_id);
                                                       r.required("relations", out.relations);
                                                       r.optional("editorId", out.editor_id);
                                                     });
}

}  // namespace ondrel::lock_forecast
