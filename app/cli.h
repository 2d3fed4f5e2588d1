// The command line: every operation of the kernel's table (kernel/operations.h)
// is a command, its words, options, checks and usage line made from its row;
// the few commands that are not operations (info) are rows of cliCommands.
// Reading and writing go through the kernel's reader and writer tables, so a
// new format needs nothing here.
//
// Exit status: 0 success, 1 a failure (its message box went to standard
// error as "ordwell: CAPTION: TEXT"), 2 bad arguments (with a usage line).
#pragma once
#include "kernel/formats.h"
#include "kernel/imageio.h"
#include "kernel/operations.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

enum CliStatus { CLI_OK = 0, CLI_FAILED = 1, CLI_USAGE = 2 };

// One run of a command: its words after the command name, its options, and
// the user raw type the reading commands use.
struct CliCall {
    const char* command = "";  // its name
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> options;  // name, value ("" for a flag)
    ReadSettings settings;
    std::string from, to;  // --from EXT, --to EXT: the formats of "-" as IN and as OUT
    int argc = 0;          // the whole command line, for a command run elsewhere
    char** argv = nullptr;
    bool ranElsewhere = false;  // run whole in the desktop module, which printed its own usage

    const char* Option(const char* name) const;  // the value, or nullptr when not given
    bool Flag(const char* name) const;
};

struct CliCommand {
    const char* name;
    const char* synopsis;  // what follows the name in its usage line
    int positional;        // how many words it takes
    // The options it takes, blank-separated; "--rect=" takes a value, "--smooth" is a flag.
    const char* options;
    int (*run)(CliCall& call);  // a CliStatus
};

// Options of every command, for the user raw type ("--ext .E", "--header N",
// ...), the longest side kept ("--max-side N", 32767 unless given) and the
// display limits ("--limits MODE", auto unless given): applied to
// CliCall::settings after the settings file; false for a bad value, which is
// told `must` when there is one.
struct CliReadOption {
    const char* name;
    bool (*apply)(ReadSettings& settings, const char* value);
    const char* must = nullptr;
};

// "bad value for NAME: VALUE", and what the option must be when it says.
std::string CliBadValue(const CliReadOption& option, const std::string& name, const std::string& value);

extern const CliCommand cliCommands[];
extern const size_t cliCommandCount;
extern const CliReadOption cliReadOptions[];
extern const size_t cliReadOptionCount;

const CliCommand* FindCliCommand(const char* name);
// The table's operation of that name (the command line's spelling), or nullptr.
const Operation* FindCliOperation(const char* name);
// Whether name is a command: one of cliCommands or an operation.
bool IsCliCommand(const char* name);
void PrintUsage(FILE* out);
// "ordwell VERSION".
void PrintVersion(FILE* out);
// argv[1] is the command's name. Returns the exit status.
int RunCommandLine(int argc, char** argv);

// ---- For the commands' handlers
// A new image from path by the reader table, its name the path; 0 after the
// reader's message (or "Unsupported file type."). "-" reads standard input,
// its format named by --from or found from its first bytes.
HIMAGE CliRead(const CliCall& call, const std::string& path);
// The read itself, as CliRead reads: what it reported added to status (also
// "Unable to open input file!" when a reader said nothing of a file that does
// not open), nothing printed but standard input's own refusals.
HIMAGE CliReadStatus(const CliCall& call, const std::string& path, Status& status);
// false after "ordwell: OUT: ..." for a path no writer takes (a bad argument,
// found before any work is done). "-" is standard output in the --to format.
bool CliCanWrite(const std::string& path);
// Saves by the extension of path: CLI_OK, or CLI_FAILED after the writer's message.
int CliWrite(HIMAGE image, const std::string& path);
// "ordwell: COMMAND: TEXT" on standard error; returns CLI_USAGE.
int CliBadArgument(const CliCall& call, const std::string& text);
// Whole decimal numbers within lo ... hi.
bool CliNumber(const char* text, long lo, long hi, long& value);

// ---- Operations
// Runs an operation with the words and options of call: its values read and
// checked by its row (bad ones named as the command line names them), OUT
// checked, the images read, run's result written or printed.
int RunOperationCommand(CliCall& call, const Operation& op, OpRun run);
// A row the kernel leaves unbound (its work needs the window system): in the
// desktop module and in process, run with the function the window system's
// layer binds (BoundOperation, cli_render.cpp); in the executable, the whole
// command line handed to the desktop module (module/loader.cpp).
int RunUnboundCommand(CliCall& call, const Operation& op);
// That function, or nullptr for a row no layer binds.
OpRun BoundOperation(const Operation& op);
