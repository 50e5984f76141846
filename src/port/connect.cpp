// Connecting, the same on every backend: the first of several addresses
// that accepts, within a time limit.
#include <algorithm>

#include "connect_backend.h"
#include "sockets.h"

namespace port {

using Clock = std::chrono::steady_clock;

Connected connect_first(const std::vector<NetAddress>& addrs, std::uint16_t port,
                        std::chrono::milliseconds timeout, std::chrono::milliseconds stagger) {
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<Socket> pending; // attempts under way, oldest first
    std::size_t next = 0;        // the address to try next
    bool had_socket = false;
    Clock::time_point next_start = Clock::now();

    for (;;) {
        Clock::time_point now = Clock::now();
        if (now >= deadline && (next < addrs.size() || !pending.empty())) {
            backend::save_timed_out();
            return {Socket(), "connect"};
        }
        // The next attempt starts when none is under way or its turn has come.
        while (next < addrs.size() && (pending.empty() || now >= next_start)) {
            const NetAddress& a = addrs[next++];
            Socket s = sock_create(a.ipv6);
            if (!s.valid()) continue;
            had_socket = true;
            backend::Attempt r = backend::start_connect(s, a, port);
            if (r == backend::Attempt::connected) {
                backend::finish_connect(s.get(), timeout);
                return {std::move(s), nullptr};
            }
            if (r == backend::Attempt::pending) {
                pending.push_back(std::move(s));
                next_start = now + stagger;
                break;
            }
        }
        if (pending.empty()) return {Socket(), had_socket ? "connect" : "socket"};

        Clock::time_point until = next < addrs.size() ? std::min(deadline, next_start) : deadline;
        auto wait =
            std::chrono::ceil<std::chrono::milliseconds>(std::max(until - now, Clock::duration::zero()));
        std::vector<sock_t> fds(pending.size());
        std::transform(pending.begin(), pending.end(), fds.begin(), [](const Socket& s) { return s.get(); });
        int done = backend::wait_connects(fds, wait);
        if (done < 0) continue; // the deadline or the next attempt's turn
        Socket s = std::move(pending[static_cast<std::size_t>(done)]);
        pending.erase(pending.begin() + done);
        if (backend::connect_succeeded(s.get())) {
            backend::finish_connect(s.get(), timeout);
            return {std::move(s), nullptr};
        }
        next_start = Clock::now(); // a failed attempt hands over at once
    }
}

} // namespace port
