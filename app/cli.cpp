// The command line: argument handling, the command table and its handlers.
//
// Sections:
//   Helpers
//   Commands
//   filter: the convolution tool's Process over the whole image
//   The user raw type's options
//   Dispatch
#include "app/cli.h"

#include "app/cli_gray.h"
#include "app/cli_render.h"

#include "kernel/area.h"
#include "kernel/inputfile.h"
#include "kernel/filehead.h"
#include "kernel/frameop.h"
#include "kernel/geo.h"
#include "kernel/imageops.h"
#include "kernel/report.h"

#include <new>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- Helpers

const char* CliCall::Option(const char* name) const
{
    for (const auto& o : options)
        if (o.first == name) return o.second.c_str();
    return nullptr;
}

bool CliCall::Flag(const char* name) const { return Option(name) != nullptr; }

bool CliNumber(const char* text, long lo, long hi, long& value)
{
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = v;
    return true;
}

namespace {

// Splits text at sep into exactly n whole numbers within lo ... hi.
bool NumberList(const std::string& text, char sep, size_t n, long lo, long hi, long* out)
{
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t end = text.find(sep, start);
        if ((end == std::string::npos) != (i == n - 1)) return false;
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!CliNumber(part.c_str(), lo, hi, out[i])) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

bool CliRect(const char* text, IRECT& rect)
{
    long v[4];
    if (!text || !NumberList(text, ',', 4, INT16_MIN, INT16_MAX, v)) return false;
    rect = IRECT{(int16_t)v[0], (int16_t)v[1], (int16_t)v[2], (int16_t)v[3]};
    return true;
}

int CliBadArgument(const CliCall& call, const std::string& text)
{
    std::fprintf(stderr, "ordwell: %s: %s\n", call.command, text.c_str());
    return CLI_USAGE;
}

namespace {

// Whether the reader said anything: some readers are silent, by their own
// rule, about a file they cannot open, which would leave the command line
// failing without a word.
ReportHooks g_outerHooks;
bool g_readerSpoke = false;

int NotingBox(const char* caption, const char* text, unsigned style)
{
    g_readerSpoke = true;
    return g_outerHooks.box(caption, text, style);
}

struct ReaderWatch {
    ReaderWatch()
    {
        g_readerSpoke = false;
        g_outerHooks = SetReportHooks(ReportHooks{nullptr, NotingBox});
        SetReportHooks(ReportHooks{g_outerHooks.beep, NotingBox});
    }
    ~ReaderWatch() { SetReportHooks(g_outerHooks); }
};

// A regular file that opens for reading (without waiting on a pipe).
bool OpensForReading(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

}  // namespace

namespace {

// The call being run: "-" as OUT takes its format from it.
const CliCall* g_call = nullptr;

// The extension a stream's first bytes show, or "" when they show none of
// the formats that carry a signature.
std::string ExtensionFromBytes(const uint8_t* b, size_t n)
{
    auto starts = [&](const char* magic, size_t m) { return n >= m && std::memcmp(b, magic, m) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return ".png";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return ".tif";
    if (starts("SIMPLE  =", 9)) return ".fts";
    if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        return b[1] == '2' || b[1] == '5' ? ".pgm" : b[1] == '1' || b[1] == '4' ? ".pbm" : ".ppm";
    if (n >= 128 && b[0] == 0x0A && b[1] <= 5 && b[2] == 1) return ".pcx";
    return "";
}

std::string Dotted(const std::string& ext) { return ext.empty() || ext[0] == '.' ? ext : "." + ext; }

// A new empty file's path in the temporary directory, ending in ext; "" when
// none can be made. The descriptor is closed: the readers and writers open
// by path.
std::string TempPath(const std::string& ext)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/ordwell-XXXXXX" + ext;
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back(0);
    int fd = mkstemps(buf.data(), (int)ext.size());
    if (fd < 0) return "";
    close(fd);
    return buf.data();
}

// Standard input into a temporary file named for its format. Never waits on
// a terminal, and reads no more than any reader of ours could use.
std::string StdinToTemp(const CliCall& call)
{
    if (isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "ordwell: -: standard input is a terminal, not an image\n");
        return "";
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::fprintf(stderr, "ordwell: -: cannot read standard input: %s\n", std::strerror(errno));
            return "";
        }
        if (got == 0) break;
        if (bytes.size() + (size_t)got > FILEHEAD_LIMIT) {
            std::fprintf(stderr, "ordwell: -: standard input holds more than any image file needs\n");
            return "";
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "ordwell: -: standard input is empty\n");
        return "";
    }
    std::string ext = call.from.empty() ? ExtensionFromBytes(bytes.data(), bytes.size()) : Dotted(call.from);
    if (ext.empty()) {
        std::fprintf(
            stderr,
            "ordwell: -: the format of standard input is not known by its first bytes; name it with --from EXT\n");
        return "";
    }
    std::string path = TempPath(ext);
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "ordwell: -: cannot keep standard input in a temporary file\n");
        if (!path.empty()) unlink(path.c_str());
        return "";
    }
    return path;
}

HIMAGE ReadPath(const CliCall& call, const std::string& path);

}  // namespace

HIMAGE CliRead(const CliCall& call, const std::string& path)
{
    if (path != "-") return ReadPath(call, path);
    const std::string temp = StdinToTemp(call);
    if (temp.empty()) return 0;
    HIMAGE image = ReadPath(call, temp);
    unlink(temp.c_str());
    if (IMAGE* im = ImageRecord(image)) std::snprintf(im->name, sizeof im->name, "-");
    return image;
}

namespace {
HIMAGE ReadPath(const CliCall& call, const std::string& path)
{
    const ReaderRow* row = FindReader(path.c_str(), call.settings);
    if (!row) {
        KernelBeep(KB_ICONEXCLAMATION);
        KernelBox("Error", "Unsupported file type.", KB_OK | KB_ICONEXCLAMATION);
        return 0;
    }
    HIMAGE image;
    bool spoke;
    {
        ReaderWatch watch;
        image = row->read(path.c_str(), call.settings);
        spoke = g_readerSpoke;
    }
    if (!image && !spoke && !OpensForReading(path)) KernelError("ERROR", "Unable to open input file!");
    if (IMAGE* im = ImageRecord(image)) {
        // The whole path, never cut (IMAGE_NAME_MAX holds any path Linux opens).
        std::snprintf(im->name, sizeof im->name, "%s", path.c_str());
    }
    return image;
}
}  // namespace

namespace {
// "-" as OUT: a path of the --to format.
std::string OutPath(const std::string& path)
{
    if (path != "-") return path;
    return "-" + Dotted(g_call ? g_call->to : "");
}
}  // namespace

bool CliCanWrite(const std::string& given)
{
    if (given == "-" && (!g_call || g_call->to.empty())) {
        std::fprintf(stderr, "ordwell: -: standard output needs its format: --to EXT\n");
        return false;
    }
    const std::string path = OutPath(given);
    if (FindWriter(path.c_str())) return true;
    std::string known;
    for (size_t i = 0; i < writerCount; ++i) known += std::string(i ? " " : "") + g_writers[i].ext;
    std::fprintf(stderr, "ordwell: %s: no format writes this extension (%s)\n", path.c_str(), known.c_str());
    return false;
}

int CliWrite(HIMAGE image, const std::string& given)
{
    const std::string path = OutPath(given);
    const WriterRow* row = FindWriter(path.c_str());
    if (!row || !ImageRecord(image)) return CLI_FAILED;
    if (given != "-") return row->write(image, path.c_str()) == 0 ? CLI_OK : CLI_FAILED;
    // The writers build their file beside its name and rename it; standard
    // output gets the finished file's bytes.
    const std::string temp = TempPath(FileExtension(path.c_str()));
    if (temp.empty() || row->write(image, temp.c_str()) != 0) {
        if (!temp.empty()) unlink(temp.c_str());
        return CLI_FAILED;
    }
    InputFile bytes;
    const bool read = bytes.Open(temp.c_str()) == FileLoad::Ok;
    unlink(temp.c_str());
    if (!read || std::fwrite(bytes.Data(), 1, bytes.Size(), stdout) != bytes.Size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ordwell: -: cannot write standard output\n");
        return CLI_FAILED;
    }
    return CLI_OK;
}

// ---- Commands

namespace {

// Reads IN, makes a new image from it, writes OUT: the shape of most commands.
template <class Make>  // HIMAGE make(HIMAGE source, Status& status)
int Transform(CliCall& call, Make make)
{
    const std::string& in = call.args[0];
    const std::string& out = call.args[1];
    if (!CliCanWrite(out)) return CLI_USAGE;
    HIMAGE source = CliRead(call, in);
    if (!source) return CLI_FAILED;
    Status said;
    HIMAGE result = make(source, said);
    PrintStatus(said, stderr);
    int status = result ? CliWrite(result, out) : CLI_FAILED;
    if (result != source) DestroyImage(result);
    DestroyImage(source);
    return status;
}

int Info(CliCall& call)
{
    HIMAGE image = CliRead(call, call.args[0]);
    IMAGE* im = ImageRecord(image);
    if (!im) return CLI_FAILED;
    std::printf("File: %s\nText: %s\nWidth: %d\nHeight: %d\nColor: %s\nBits: %d\nRect: %d,%d,%d,%d\n", im->name,
                im->text, im->width, im->height, im->color ? "Yes" : "No", im->bits, im->rect.left, im->rect.top,
                im->rect.right, im->rect.bottom);
    DestroyImage(image);
    return std::fflush(stdout) == 0 ? CLI_OK : CLI_FAILED;
}

int Convert(CliCall& call)
{
    return Transform(call, [](HIMAGE source, Status&) { return source; });
}

int Mirror(CliCall& call)
{
    return Transform(call, [](HIMAGE source, Status& status) { return MirrorImage(source, status); });
}

int Flip(CliCall& call)
{
    return Transform(call, [](HIMAGE source, Status& status) { return FlipImage(source, status); });
}

int RotateLeft(CliCall& call)
{
    return Transform(call, [](HIMAGE source, Status& status) { return RotateImage(source, ROTATE_LEFT, status); });
}

int RotateRight(CliCall& call)
{
    return Transform(call, [](HIMAGE source, Status& status) { return RotateImage(source, ROTATE_RIGHT, status); });
}

// The Scale dialog reads its boxes as unsigned 16-bit numbers; sizes above
// what an image side can hold are cut to 32767, which CreateImage then cuts to
// 1024 with its message.
int Scale(CliCall& call)
{
    long width, height;
    if (!CliNumber(call.args[2].c_str(), 0, 65535, width)) return CliBadArgument(call, "WIDTH must be 0 to 65535");
    if (!CliNumber(call.args[3].c_str(), 0, 65535, height)) return CliBadArgument(call, "HEIGHT must be 0 to 65535");
    bool keepAspect = call.Flag("--keep-aspect");
    return Transform(
        call, [&](HIMAGE source, Status& status) { return ScaleImageTo(source, width, height, keepAspect, status); });
}

int Reduce(CliCall& call)
{
    long level;
    if (!CliNumber(call.args[2].c_str(), 0, REDUCE_MAX_LEVEL, level))
        return CliBadArgument(call, "LEVEL must be 0 to 4");
    return Transform(call, [&](HIMAGE source, Status& status) { return ReduceImage(source, (int16_t)level, status); });
}

// ---- filter: the convolution tool's Process over the whole image

int FilterCommand(CliCall& call)
{
    ImageFilter filter;
    if (!ParseImageFilter(call.args[2], filter)) return CliBadArgument(call, FilterOperatorHelp());
    IRECT rect{};
    bool haveRect = call.Option("--rect") != nullptr;
    if (haveRect && !CliRect(call.Option("--rect"), rect)) return CliBadArgument(call, "--rect must be L,T,R,B");
    return Transform(call, [&](HIMAGE source, Status& status) {
        return FilterImage(source, filter, haveRect ? &rect : nullptr, status);
    });
}

// Frame to Frame with SRC as the source (A) and DST as the destination (B).
int Combine(CliCall& call)
{
    int16_t op = FrameOpFromWord(call.args[0].c_str());
    if (!op) return CliBadArgument(call, "OP must be add, sub, min, max, and, or or xor");
    const std::string& out = call.args[3];
    if (!CliCanWrite(out)) return CLI_USAGE;
    HIMAGE a = CliRead(call, call.args[1]);
    if (!a) return CLI_FAILED;
    HIMAGE b = CliRead(call, call.args[2]);
    int status = CLI_FAILED;
    if (b) {
        Status failure;
        HIMAGE result = FrameOpImage(a, b, op, failure);
        PrintStatus(failure, stderr);
        if (result) status = CliWrite(result, out);
        DestroyImage(result);
        DestroyImage(b);
    }
    DestroyImage(a);
    return status;
}

// ---- The user raw type's options

bool SetExt(ReadSettings& s, const char* value)
{
    size_t n = std::strlen(value);
    if (value[0] != '.' || n < 2 || n >= USER_EXT_MAX || std::strchr(value + 1, '.') || std::strchr(value, '/'))
        return false;
    std::memcpy(s.ext, value, n + 1);
    return true;
}

template <int16_t ReadSettings::*Field, long Lo, long Hi>
bool SetNumber(ReadSettings& s, const char* value)
{
    long v;
    if (!CliNumber(value, Lo, Hi, v)) return false;
    s.*Field = (int16_t)v;
    return true;
}

bool SetBits(ReadSettings& s, const char* value)
{
    if (std::strcmp(value, "8") && std::strcmp(value, "16")) return false;
    s.psize = (int16_t)std::atoi(value);
    return true;
}

}  // namespace

const CliCommand cliCommands[] = {
    {"info", "IN", 1, "", Info},
    {"convert", "IN OUT", 2, "", Convert},
    {"mirror", "IN OUT", 2, "", Mirror},
    {"flip", "IN OUT", 2, "", Flip},
    {"rotate-left", "IN OUT", 2, "", RotateLeft},
    {"rotate-right", "IN OUT", 2, "", RotateRight},
    {"scale", "IN OUT WIDTH HEIGHT [--keep-aspect]", 4, "--keep-aspect", Scale},
    {"reduce", "IN OUT LEVEL", 3, "", Reduce},
    {"filter", "IN OUT OPERATOR [--rect L,T,R,B]", 3, "--rect=", FilterCommand},
    {"combine", "OP SRC DST OUT", 4, "", Combine},
    {"histogram", "IN [--rect L,T,R,B] [--smooth]", 1, "--rect= --smooth", HistogramCommand},
    {"map", "IN OUT [--stretch LO,HI | --equalize] [--gamma G] [--usage B,W | --invert] [--lut F] [--apply]", 2,
     "--stretch= --equalize --gamma= --usage= --invert --lut= --apply", MapCommand},
    {"profile", "IN X0,Y0 X1,Y1", 3, "", ProfileCommand},
    {"render", "IN OUT.png [--cell 1|2|5|10]", 2, "--cell=", RenderCliCommand},
};
const size_t cliCommandCount = sizeof cliCommands / sizeof cliCommands[0];

const CliReadOption cliReadOptions[] = {
    {"--ext", SetExt},
    {"--header", SetNumber<&ReadSettings::hsize, 0, INT16_MAX>},
    {"--width", SetNumber<&ReadSettings::width, 1, INT16_MAX>},
    {"--height", SetNumber<&ReadSettings::height, 1, INT16_MAX>},
    {"--bits", SetBits},
    {"--shift", SetNumber<&ReadSettings::pshift, INT16_MIN, INT16_MAX>},
};
const size_t cliReadOptionCount = sizeof cliReadOptions / sizeof cliReadOptions[0];

// ---- Dispatch

const CliCommand* FindCliCommand(const char* name)
{
    if (!name) return nullptr;
    for (size_t i = 0; i < cliCommandCount; ++i)
        if (std::strcmp(cliCommands[i].name, name) == 0) return &cliCommands[i];
    return nullptr;
}

namespace {

const char* kReadOptionsSynopsis = "[--ext .E --header N --width W --height H --bits 8|16 --shift S]";
const char* kStreamSynopsis = "- as IN reads standard input [--from EXT], - as OUT writes standard output --to EXT";

void CommandUsage(FILE* out, const CliCommand& c) { std::fprintf(out, "usage: ordwell %s %s\n", c.name, c.synopsis); }

// The option's row in the command's list: 1 a flag, 2 takes a value, 0 not there.
int CommandOption(const CliCommand& c, const std::string& name)
{
    const char* p = c.options;
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        std::string word(p, end);
        if (!word.empty()) {
            bool value = word.back() == '=';
            if (value) word.pop_back();
            if (word == name) return value ? 2 : 1;
        }
        p = end;
    }
    return 0;
}

const CliReadOption* ReadOption(const std::string& name)
{
    for (size_t i = 0; i < cliReadOptionCount; ++i)
        if (name == cliReadOptions[i].name) return &cliReadOptions[i];
    return nullptr;
}

// The settings file's user raw type; the options given then override it.
void LoadReadSettings(ReadSettings& settings) { LoadUserSettings(settings); }

}  // namespace

void PrintUsage(FILE* out)
{
    std::fputs(
        "usage: ordwell [--screen WxH] [--scale N] [FILE...]\n"
        "       ordwell --headless [--screen WxH] --script S [FILE...]\n",
        out);
    for (size_t i = 0; i < cliCommandCount; ++i)
        std::fprintf(out, "       ordwell %s %s\n", cliCommands[i].name, cliCommands[i].synopsis);
    std::fputs("       ordwell batch OPERATION ARGS... --out DIR FILE...\n", out);
    std::fprintf(out, "reading options of every command: %s\n", kReadOptionsSynopsis);
    std::fprintf(out, "streams: %s\n", kStreamSynopsis);
}

void PrintVersion(FILE* out) { std::fprintf(out, "ordwell %s\n", ORDWELL_VERSION); }

namespace {
int RunCommand(int argc, char** argv);
}

int RunCommandLine(int argc, char** argv)
{
    try {
        return RunCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        KernelError("ERROR", "Not enough memory");
        return 1;
    }
}

namespace {

int RunCommand(int argc, char** argv)
{
    const CliCommand* command = argc >= 2 ? FindCliCommand(argv[1]) : nullptr;
    if (!command) {
        PrintUsage(stderr);
        return CLI_USAGE;
    }
    CliCall call;
    call.command = command->name;
    call.argc = argc;
    call.argv = argv;
    LoadReadSettings(call.settings);
    std::vector<std::pair<const CliReadOption*, std::string>> readOptions;
    bool words = false;  // after "--" everything is a word
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (words || a.size() < 3 || a.compare(0, 2, "--") != 0) {
            call.args.push_back(a);
            continue;
        }
        if (a == "--") {
            words = true;
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        if (size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        int kind = CommandOption(*command, name);
        const CliReadOption* read = kind ? nullptr : ReadOption(name);
        std::string* stream = name == "--from" ? &call.from : name == "--to" ? &call.to : nullptr;
        if (stream && !kind) {
            if (!inlineValue && i + 1 >= argc) {
                CliBadArgument(call, name + " needs a value");
                CommandUsage(stderr, *command);
                return CLI_USAGE;
            }
            *stream = inlineValue ? value : argv[++i];
            continue;
        }
        if (!kind && !read) {
            CliBadArgument(call, "unknown option " + name);
            CommandUsage(stderr, *command);
            return CLI_USAGE;
        }
        if (kind == 1 && inlineValue) {
            CliBadArgument(call, name + " takes no value");
            CommandUsage(stderr, *command);
            return CLI_USAGE;
        }
        if ((kind == 2 || read) && !inlineValue) {
            if (i + 1 >= argc) {
                CliBadArgument(call, name + " needs a value");
                CommandUsage(stderr, *command);
                return CLI_USAGE;
            }
            value = argv[++i];
        }
        if (read)
            readOptions.emplace_back(read, value);
        else
            call.options.emplace_back(name, value);
    }
    for (const auto& [option, value] : readOptions)
        if (!option->apply(call.settings, value.c_str())) {
            CliBadArgument(call, std::string("bad value for ") + option->name + ": " + value);
            CommandUsage(stderr, *command);
            return CLI_USAGE;
        }
    if ((int)call.args.size() != command->positional) {
        CommandUsage(stderr, *command);
        return CLI_USAGE;
    }
    g_call = &call;
    int status = command->run(call);
    g_call = nullptr;
    if (status == CLI_USAGE) CommandUsage(stderr, *command);
    return status;
}

}  // namespace
