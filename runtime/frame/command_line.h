// The command string (COMMAND$) and the executable's folder.
#pragma once

#include <string>

struct RtString;

// The arguments after the program name, joined by single spaces; permanent.
extern RtString* command_string;
// The executable's path cut after its last folder separator.
extern std::string exe_folder;

// The joining rule of the command string.
std::string join_arguments(int argc, char** argv);
// Cuts a path after its folder: at ':' keep the colon, at a slash cut at the slash.
std::string folder_of(const std::string& path);
// The program's name for its messages: argv[0] without its folders and a Windows
// ".exe" ("ravok" when there is none).
std::string program_name(int argc, char** argv);

// Start-up: exe_folder and the change of working directory to it.
void exe_folder_init();
// Start-up: builds command_string through the string store.
void command_string_init(int argc, char** argv);

// COMMAND$: a new temporary copy of command_string.
RtString* command_dollar();
