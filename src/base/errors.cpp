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

std::string duration_text(std::chrono::milliseconds d) { return port::duration_text(d); }

void err_idle(std::chrono::milliseconds idle) {
    err_quit("Timed out: the server sent nothing for " + duration_text(idle) + ".");
}

void err_slow(const port::SpeedRule& rule) {
    std::string message = port::too_slow_text(rule);
    message[0] = 'T'; // the same words, as a sentence of their own
    err_quit(message + ".");
}

void check_answer_end(const port::Receiver& r) {
    if (r.failed) err_sys("read");
    if (r.timed_out) err_idle(r.idle_timeout);
    if (r.too_slow) err_slow(r.speed.rule());
}

void err_referrals(int limit) {
    err_quit("Too many referrals: giving up after " + std::to_string(limit) + ".");
}

} // namespace whois
