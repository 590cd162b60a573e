#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

#include "quorvane/client/sspi_provider.hpp"

namespace quorvane {
namespace {

std::string status_text(OM_uint32 code, int type) {
  std::string text;
  OM_uint32 ctx = 0, minor = 0;
  do {
    gss_buffer_desc msg{0, nullptr};
    gss_display_status(&minor, code, type, GSS_C_NO_OID, &ctx, &msg);
    if (!text.empty()) text += "; ";
    text.append(static_cast<const char*>(msg.value), msg.length);
    gss_release_buffer(&minor, &msg);
  } while (ctx != 0);
  return text;
}

TdsError gss_error(const char* what, OM_uint32 major, OM_uint32 minor) {
  std::string text = std::string(what) + ": " + status_text(major, GSS_C_GSS_CODE);
  if (minor != 0) text += " (" + status_text(minor, GSS_C_MECH_CODE) + ")";
  return TdsError::sspi(text);
}

class GssapiProvider final : public TdsSspiProvider {
 public:
  ~GssapiProvider() override {
    OM_uint32 minor = 0;
    if (ctx_ != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &ctx_, GSS_C_NO_BUFFER);
    if (target_ != GSS_C_NO_NAME) gss_release_name(&minor, &target_);
  }

  TdsResult<Bytes> first_token(const std::string& spn) override {
    // "MSSQLSvc/host:port" is a Kerberos principal name, not a host-based service name.
    gss_buffer_desc name{spn.size(), const_cast<char*>(spn.data())};
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_import_name(&minor, &name, GSS_KRB5_NT_PRINCIPAL_NAME, &target_);
    if (GSS_ERROR(major)) return fail(gss_error("cannot import the service principal name", major, minor));
    auto token = step(GSS_C_NO_BUFFER);
    if (!token) return fail(token.error());
    if (!*token) return fail(TdsError::sspi("the security mechanism produced no first token"));
    return std::move(**token);
  }

  TdsResult<std::optional<Bytes>> respond(std::span<const std::uint8_t> challenge) override {
    gss_buffer_desc in{challenge.size(), const_cast<std::uint8_t*>(challenge.data())};
    return step(&in);
  }

 private:
  TdsResult<std::optional<Bytes>> step(gss_buffer_t input) {
    gss_buffer_desc out{0, nullptr};
    OM_uint32 minor = 0;
    const OM_uint32 major = gss_init_sec_context(&minor, GSS_C_NO_CREDENTIAL, &ctx_, target_, GSS_C_NO_OID,
                                                 GSS_C_MUTUAL_FLAG | GSS_C_SEQUENCE_FLAG, 0, GSS_C_NO_CHANNEL_BINDINGS,
                                                 input, nullptr, &out, nullptr, nullptr);
    if (GSS_ERROR(major)) {
      gss_release_buffer(&minor, &out);
      return fail(gss_error("gss_init_sec_context", major, minor));
    }
    std::optional<Bytes> token;
    if (out.length > 0) token = Bytes(static_cast<std::uint8_t*>(out.value), static_cast<std::uint8_t*>(out.value) + out.length);
    gss_release_buffer(&minor, &out);
    return token;
  }

  gss_ctx_id_t ctx_ = GSS_C_NO_CONTEXT;
  gss_name_t target_ = GSS_C_NO_NAME;
};

}  // namespace

std::unique_ptr<TdsSspiProvider> make_gssapi_provider() { return std::make_unique<GssapiProvider>(); }

}  // namespace quorvane
