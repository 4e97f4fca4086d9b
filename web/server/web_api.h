// The HTTP routes of `fennow serve`: the embedded page and the JSON API at fixed paths. No request
// names a file: the page comes from memory and results are looked up by sweep id and table label.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace fennow_web {

class SweepService;

inline constexpr std::size_t kMaxBodyBytes = 16 * 1024;

// The Host headers a server answers: exactly the address it listens on or localhost, with its port, so
// that no other site's name that resolves to this machine (DNS rebinding) reaches the API. Empty for a
// server on every address (0.0.0.0, ::), which answers any Host.
std::vector<std::string> acceptedHosts(const std::string& listenAddress, int port);

// Requests must name one of hosts (none: any) and come from no page but this server's own.
void addRoutes(httplib::Server& server, SweepService& service, std::vector<std::string> hosts);

}  // namespace fennow_web
