// Platform layer: filled in by the shell.
