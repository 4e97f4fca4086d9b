// The HTTP routes of `fennow serve`: the embedded page and the JSON API at fixed paths. No request
// names a file: the page comes from memory and results are looked up by sweep id and table label.
#pragma once

#include <cstddef>

namespace httplib {
class Server;
}

namespace fennow_web {

class SweepService;

inline constexpr std::size_t kMaxBodyBytes = 16 * 1024;

// With loopbackOnly (the server listens on a loopback address) a request must name a loopback host,
// so that no other site's name that resolves to this machine reaches the API.
void addRoutes(httplib::Server& server, SweepService& service, bool loopbackOnly);

}  // namespace fennow_web
