#include "errors.h"

#include <string>

#include "port/port.h"

namespace whois {

void err_quit(std::string_view message) {
    std::string line(message);
    line += '\n';
    port::err_write(line);
    port::exit_process(2);
}

void err_sys(std::string_view message) {
    std::string line(message);
    line += ": ";
    line += port::last_error_text();
    line += '\n';
    port::err_write(line);
    port::exit_process(2);
}

void err_quit_at(std::string_view where, std::string_view what) {
    std::string message(where);
    message += ": ";
    message += what;
    message += '.';
    err_quit(message);
}

void err_idle(std::chrono::milliseconds idle) {
    std::string wait = idle.count() % 1000 == 0 ? std::to_string(idle.count() / 1000) + " seconds"
                                                : std::to_string(idle.count()) + " milliseconds";
    err_quit("Timed out: the server sent nothing for " + wait + ".");
}

void err_referrals(int limit) {
    err_quit("Too many referrals: giving up after " + std::to_string(limit) + ".");
}

} // namespace whois
