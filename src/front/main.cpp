#include "front/run.h"
#include "port/port.h"

int main(int argc, char** argv) {
    port::guard_std_streams();
    int status = whois::run(port::command_line(argc, argv));
    port::exit_process(status);
}
