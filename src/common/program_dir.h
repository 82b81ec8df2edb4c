#pragma once
// The program directory: where the executable lives and everything Tessly keeps.
// Set once at start (and by tests); windows read it for their default icon.

#include <string>

void set_program_dir(std::string dir);
const std::string& program_dir();

// `dir` joined with `name` by the platform's path rules (no doubled separator).
std::string join_path(const std::string& dir, const std::string& name);
