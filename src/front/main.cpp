#include "base/terminal_text.h"
#include "front/run.h"
#include "port/process.h"
#include "port/streams.h"

int main(int argc, char** argv) {
    port::guard_std_streams();
    port::show_terminals_through(whois::append_visible_stream); // no server rewrites the screen
    std::vector<std::string> args = port::command_line(argc, argv);
    int status = whois::run(args);
    if (args.size() <= 1) port::keep_window_open(); // the usage text must stay readable
    port::exit_process(status);
}
