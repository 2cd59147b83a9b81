// The program: start-up in its fixed order, then the command loop for ever.

#include "shell/startup.h"
#include "shell/uci.h"

int main() {
    // Steps 1 to 18: banner, tables, options, files, threads, start position.
    start_engine();

    // 19. The command loop; it ends the process itself.
    for (;;) process_command();
}
