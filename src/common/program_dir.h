#pragma once
// The program directory: the folder of the executable, where its read-only
// files (icon, help text, certificate bundle) are looked for. Set once at start
// (and by tests); windows read it for their default icon. The writable files
// may live elsewhere (the data folder, app/startup.h).

#include <string>

void set_program_dir(std::string dir);
const std::string& program_dir();

// `dir` joined with `name` by the platform's path rules (no doubled separator).
std::string join_path(const std::string& dir, const std::string& name);

// A read-only file of the program: beside the executable when it is there,
// else in the installed tree's "<prefix>/share/tessly/" (executable in
// "<prefix>/bin"); when neither holds it, the path beside the executable.
std::string program_file(const std::string& name);
