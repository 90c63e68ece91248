// The local content scheme's answer, as a pure function of the asset table,
// the security settings, the request address and the web view's window origin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/asset_table.hpp"
#include "context/shell_config.hpp"

namespace velmar {

struct LocalContentResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in sending order
  std::string body;
};

LocalContentResponse answer_local_content(const AssetTable& assets,
                                          const SecuritySettings& security,
                                          std::string_view request_url,
                                          std::string_view window_origin);

// "null" for data: addresses and addresses without a host; otherwise
// scheme://host, plus :port only when it is not the scheme's default.
std::string window_origin(std::string_view start_url);

// The content type of a known file signature, "text/plain" for bytes that look
// like text, or nothing.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// The configured policy with `hashes` added to script-src and style-src, unless
// `disabled` exempts the directive (or every directive).
std::string page_content_security_policy(const ContentSecurityPolicy& policy,
                                         const std::vector<CspHash>& hashes,
                                         const DisabledCspRewriting& disabled);

}  // namespace velmar
