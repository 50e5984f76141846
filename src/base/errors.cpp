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

} // namespace whois
