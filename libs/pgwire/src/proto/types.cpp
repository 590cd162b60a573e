#include "pgwire/types.hpp"

namespace pgwire::oid {

std::uint32_t array_element(std::uint32_t array_oid) {
  switch (array_oid) {
    case 1000: return boolean;
    case 1001: return bytea;
    case 1002: return char_;
    case 1003: return name;
    case 1005: return int2;
    case 1007: return int4;
    case 1009: return text;
    case 1014: return bpchar;
    case 1015: return varchar;
    case 1016: return int8;
    case 1021: return float4;
    case 1022: return float8;
    case 1028: return oid;
    case 1115: return timestamp;
    case 1182: return date;
    case 1183: return time;
    case 1185: return timestamptz;
    case 1187: return interval;
    case 1231: return numeric;
    case 1270: return timetz;
    case 2951: return uuid;
    case 199: return json;
    case 3807: return jsonb;
    case 1041: return inet;
    case 651: return cidr;
    case 1561: return bit;
    case 1563: return varbit;
    case 791: return money;
    default: return 0;
  }
}

}  // namespace pgwire::oid
