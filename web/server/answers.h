// How the server sends its answers: bodies of known length (uncompressed), JSON, and errors as
// {"error": one sentence, "setting": what it names}.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fennow_web {

// Sends the body as it is. The library would compress text answers for browsers that accept it, at a
// cost of tens of milliseconds per answer; on the loopback that only slows the page down, and an answer
// with a content provider of known length goes out uncompressed.
inline void sendView(httplib::Response& res, std::string_view body, const std::string& type) {
  res.set_content_provider(body.size(), type, [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    return sink.write(body.data() + offset, length);
  });
}

inline void sendBody(httplib::Response& res, std::string body, const std::string& type) {
  auto owned = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(owned->size(), type, [owned](std::size_t offset, std::size_t length,
                                                        httplib::DataSink& sink) {
    return sink.write(owned->data() + offset, length);
  });
}

inline void sendJson(httplib::Response& res, const nlohmann::json& body, int status = 200) {
  res.status = status;
  // Texts quoted from a request are valid UTF-8 already (request_text.h); should one slip through, its
  // bad bytes are replaced rather than failing the answer.
  sendBody(res, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

inline void sendError(httplib::Response& res, int status, const std::string& message, const std::string& setting = "") {
  nlohmann::json body{{"error", message}};
  if (!setting.empty()) body["setting"] = setting;
  sendJson(res, body, status);
}

}  // namespace fennow_web
