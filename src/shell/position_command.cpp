#include "shell/position_command.h"

Position game_position;

void handle_position(const char*) {}
