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

#include "kernel/inputfile.h"
#include "kernel/mtx.h"
#include "kernel/filehead.h"
#include "kernel/imageops.h"
#include "kernel/png.h"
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
    // The first match counts, so when a command's own option is given twice, the earlier value is
    // the one its handler sees.
    for (const auto& o : options)
        if (o.first == name) return o.second.c_str();
    return nullptr;
}

// A flag is stored with the value "", which still gives a non-null pointer, so being given is told
// apart from having an empty value.
bool CliCall::Flag(const char* name) const { return Option(name) != nullptr; }

bool CliNumber(const char* text, long lo, long hi, long& value) { return ReadWholeNumber(text, lo, hi, value); }

// Returns CLI_USAGE so that a handler can print and return in one statement. RunCommand adds the
// usage line when a handler comes back with that status.
int CliBadArgument(const CliCall& call, const std::string& text)
{
    std::fprintf(stderr, "ordwell: %s: %s\n", call.command, text.c_str());
    return CLI_USAGE;
}

namespace {

// A regular file that opens for reading (without waiting on a pipe).
bool OpensForReading(const std::string& path)
{
    // Opening a FIFO for reading would otherwise block until some process opened it for writing.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A directory also opens with O_RDONLY, so a successful open alone does not prove there is a
    // file to read. The check uses the open descriptor, so it looks at the very thing that was
    // opened.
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
    // The length is passed apart from the text because the TIFF marks contain a zero byte, where
    // strlen would stop short or miscount. Checking n first keeps memcmp inside a stream shorter
    // than the mark.
    auto starts = [&](const char* magic, size_t m) { return n >= m && std::memcmp(b, magic, m) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return ".png";
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return ".tif";
    if (starts("SIMPLE  =", 9)) return ".fts";
    // The digit after P names both the kind and the coding: 1 and 4 are bitmaps, 2 and 5 gray, 3
    // and 6 color. A stream starting with "P5" therefore gives ".pgm", and one starting with "P6"
    // gives ".ppm".
    if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        return b[1] == '2' || b[1] == '5' ? ".pgm" : b[1] == '1' || b[1] == '4' ? ".pbm" : ".ppm";
    // PCX has no long signature, only a few small header bytes, so a whole 128-byte header must be
    // there before they count. The test stands last, after the more distinctive marks.
    if (n >= 128 && b[0] == 0x0A && b[1] <= 5 && b[2] == 1) return ".pcx";
    return "";
}

// Lets --from and --to be given either way: "png" and ".png" both become ".png". An empty text
// stays empty, which callers use to mean that no format was named.
std::string Dotted(const std::string& ext) { return ext.empty() || ext[0] == '.' ? ext : "." + ext; }

// A new empty file's path in the temporary directory, ending in ext; "" when
// none can be made. The descriptor is closed: the readers and writers open
// by path.
std::string TempPath(const std::string& ext)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/ordwell-XXXXXX" + ext;
    // mkstemps writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back(0);
    // The suffix length tells mkstemps where the X's end: for ".png" it skips 4 characters. The
    // file is created at once, which reserves the name, and the caller must unlink it.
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
    // The stream is gathered in memory first because the temporary file's extension may depend on
    // its first bytes, and the reader is chosen by that extension.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
        // A signal can interrupt the read before any data arrives; that is no error, so the read
        // is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            std::fprintf(stderr, "ordwell: -: cannot read standard input: %s\n", std::strerror(errno));
            return "";
        }
        if (got == 0) break;
        // Tested before the chunk is added, so the buffer never holds more than FILEHEAD_LIMIT
        // bytes and an endless stream is stopped.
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
    // A format named with --from wins and the bytes are not looked at. This is also the way in for
    // formats without a signature, such as the user raw type.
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
    // fwrite may leave data in the stream's buffer, so a full disk can show up only when fclose
    // flushes it. The close must be checked before the file is taken as complete.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "ordwell: -: cannot keep standard input in a temporary file\n");
        if (!path.empty()) unlink(path.c_str());
        return "";
    }
    return path;
}

HIMAGE ReadPath(const CliCall& call, const std::string& path, Status& status);

}  // namespace

HIMAGE CliReadStatus(const CliCall& call, const std::string& path, Status& status)
{
    if (path != "-") return ReadPath(call, path, status);
    const std::string temp = StdinToTemp(call);
    if (temp.empty()) return status.Fail(StatusCode::BAD_ARGUMENT), 0;  // it said why itself
    HIMAGE image = ReadPath(call, temp, status);
    // The temporary file is removed whether or not the read succeeded; from here on only the image
    // matters.
    unlink(temp.c_str());
    // ReadPath has named the image after the temporary file, which is now gone, so the name
    // becomes the one the user gave.
    if (IMAGE* im = ImageRecord(image)) std::snprintf(im->name, sizeof im->name, "-");
    return image;
}

HIMAGE CliRead(const CliCall& call, const std::string& path)
{
    // The status is printed on success too, so what a reader reports about an image it did read
    // still reaches standard error.
    Status status;
    const HIMAGE image = CliReadStatus(call, path, status);
    PrintStatus(status, stderr);
    return image;
}

namespace {
HIMAGE ReadPath(const CliCall& call, const std::string& path, Status& status)
{
    const ReaderRow* row = FindReader(path.c_str(), call.settings);
    if (!row) {
        status.Fail(StatusCode::UNSUPPORTED, "Error", "Unsupported file type.", KB_OK | KB_ICONEXCLAMATION,
                    KB_ICONEXCLAMATION);
        return 0;
    }
    const HIMAGE image = row->read(path.c_str(), call.settings, status);
    // Some readers are silent, by their own rule, about a file that is not
    // there (the desktop's picker never offers one): the command line would
    // fail without a word.
    if (!image && status.notices.empty() && !OpensForReading(path)) {
        // A failure code the reader has already set is kept; NOT_FOUND is filled in only when the
        // reader returned no image and yet left the status at ok.
        const StatusCode code = status.ok() ? StatusCode::NOT_FOUND : status.code;
        status.Fail(code, "ERROR", "Unable to open input file!", KB_OK | KB_ICONEXCLAMATION, KB_ICONEXCLAMATION);
    }
    if (IMAGE* im = ImageRecord(image)) {
        // The whole path, never cut (IMAGE_NAME_MAX holds any path Linux opens).
        std::snprintf(im->name, sizeof im->name, "%s", path.c_str());
        // Operations work on the whole image unless told otherwise, as after
        // the desktop's Select All (the desktop itself keeps its classic start).
        WholeArea(image);
    }
    return image;
}
}  // namespace

namespace {
// "-" as OUT: a path of the --to format.
std::string OutPath(const std::string& path)
{
    if (path != "-") return path;
    // With --to png this gives "-.png". The name serves to look up the writer by extension and to
    // appear in messages; CliWrite does not create a file under it.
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
    // The message lists every extension in the writer table, so a newly added writer shows up here
    // by itself.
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
    Status status;
    // Shares one status with the writer, so this warning and the writer's own messages are printed
    // together by a single PrintStatus.
    WarnIfNotReadBack(*row, image, given.c_str(), status);
    if (given != "-") {
        const bool written = row->write(image, path.c_str(), status) == 0;
        PrintStatus(status, stderr);
        return written ? CLI_OK : CLI_FAILED;
    }
    // The writers build their file beside its name and rename it; standard
    // output gets the finished file's bytes.
    const std::string temp = TempPath(FileExtension(path.c_str()));
    // When no temporary file could be made the writer is not called at all, and the empty name
    // also keeps the cleanup below from unlinking anything.
    const bool written = !temp.empty() && row->write(image, temp.c_str(), status) == 0;
    PrintStatus(status, stderr);
    if (!written) {
        if (!temp.empty()) unlink(temp.c_str());
        return CLI_FAILED;
    }
    InputFile bytes;
    const bool read = bytes.Open(temp.c_str()) == FileLoad::Ok;
    // Removing the name does not take away what bytes has already opened, so the file can go
    // before the copying and no later failure leaves it behind.
    unlink(temp.c_str());
    // The flush is part of the test: without it a full disk or a closed pipe might be noticed only
    // at exit, after success had been returned.
    if (!read || std::fwrite(bytes.Data(), 1, bytes.Size(), stdout) != bytes.Size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ordwell: -: cannot write standard output\n");
        return CLI_FAILED;
    }
    return CLI_OK;
}

// ---- Operations of the table

namespace {

// The size test comes first so that stepping back 4 characters cannot start before the text. Case
// is ignored, so "A.PNG" passes.
bool EndsWithPng(const std::string& path)
{
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0;
}

// 256 short lines: built in one buffer and written at once.
int PrintHistogram(const int32_t counts[HISTO_BINS])
{
    // The widest line, "255 -2147483648" with its newline, takes 16 characters. Lines for bins
    // below 100 are shorter, which leaves room for the zero snprintf puts at the end.
    char out[HISTO_BINS * 16];
    size_t n = 0;
    for (int i = 0; i < HISTO_BINS; ++i)
        n += (size_t)std::snprintf(out + n, sizeof out - n, "%d %d\n", i, (int)counts[i]);
    return std::fwrite(out, 1, n, stdout) == n && std::fflush(stdout) == 0 ? CLI_OK : CLI_FAILED;
}

int PrintProfile(const std::vector<ProfileSample>& samples)
{
    std::string csv = "x,y,value,brightness,gradient\n";
    // Four ints of at most 11 characters and their four commas make 48, so a row always fits and n
    // is the true length.
    char row[64];
    for (const ProfileSample& p : samples) {
        int n = std::snprintf(row, sizeof row, "%d,%d,%d,%d,", p.x, p.y, p.value, p.brightness);
        csv.append(row, (size_t)n);
        // A sample without a gradient keeps its last comma and leaves the column empty, as in
        // "3,4,100,50,", so each row still has five columns.
        if (p.hasGradient) csv += std::to_string(p.gradient);
        csv += '\n';
    }
    return std::fwrite(csv.data(), 1, csv.size(), stdout) == csv.size() && std::fflush(stdout) == 0 ? CLI_OK
                                                                                                    : CLI_FAILED;
}

// The result where the command puts it: OUT, or standard output.
int Emit(const Operation& op, const OpResult& result, const std::string& out)
{
    // Only images and pictures use out; histograms and profiles go to standard output. The result
    // stays the caller's, so nothing is freed here.
    switch (op.gives) {
    case OpGives::IMAGE:
        return CliWrite(result.image, out);
    case OpGives::HISTOGRAM:
        return PrintHistogram(result.counts);
    case OpGives::PROFILE:
        return PrintProfile(result.samples);
    case OpGives::PICTURE: {
        Status status;
        const bool written = SaveRGBPNG(result.width, result.height, result.rgb.data(), out.c_str(), status) == 0;
        PrintStatus(status, stderr);
        return written ? CLI_OK : CLI_FAILED;
    }
    }
    return CLI_FAILED;
}

}  // namespace

// The order matters: words and options are checked first, then OUT, and only then are images read,
// so a bad argument costs no reading. Past that point there is no early return, so the images
// reach the cleanup at the end.
int RunOperationCommand(CliCall& call, const Operation& op, OpRun run)
{
    OpCall work;
    work.op = &op;
    work.values.resize(op.argCount);
    work.mayChangeSource = true;  // the command ends once its result is written
    work.maxSide = call.settings.maxSide;
    work.wholeArea = true;
    std::string out;
    size_t word = 0;
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        // Words are handed out in the order of the rows that are not options, and options do not
        // advance the count. With rows IN, an option and OUT, IN gets args[0] and OUT gets
        // args[1]. RunCommand has already matched the number of words to these rows, so the index
        // stays in range.
        const char* text = a.option ? call.Option(a.word) : call.args[word++].c_str();
        // An option left out keeps given at false, and the checks below pass over it.
        if (!text) continue;
        work.values[i].given = true;
        work.values[i].text = text;
        if (a.type == OpType::OUTPUT) out = text;
    }
    // ExcludedOptions gives the indexes of two options that may not be used together; a negative
    // first index means there is no such pair.
    if (auto [i, j] = ExcludedOptions(op, work.values); i >= 0)
        return CliBadArgument(call, std::string(op.args[i].word) + " and " + op.args[j].word + " exclude each other");
    for (size_t i = 0; i < op.argCount; ++i) {
        const OpArg& a = op.args[i];
        OpValue& v = work.values[i];
        // An image's text is a path and is not parsed here; the loop further down reads it.
        if (!v.given || a.type == OpType::IMAGE) continue;
        if (a.type == OpType::OUTPUT) {
            if (op.gives == OpGives::PICTURE && !EndsWithPng(v.text))
                return CliBadArgument(call, "OUT must be a .png file");
            continue;
        }
        // ReadOpValue fills in the same v the text comes from, so it is given a copy that cannot
        // change under it.
        const std::string text = v.text;
        if (!ReadOpValue(a, text.c_str(), v)) return CliBadArgument(call, OpMust(a, a.word));
    }
    // Pictures had their .png ending checked above; only image results depend on the writer table.
    // Returning CLI_USAGE makes RunCommand add the usage line.
    if (op.gives == OpGives::IMAGE && !CliCanWrite(out)) return CLI_USAGE;

    for (size_t i = 0; i < op.argCount; ++i) {
        if (op.args[i].type != OpType::IMAGE) continue;
        HIMAGE image = CliRead(call, work.values[i].text);
        // CliRead has printed the reason. Stopping here leaves fewer images than the operation
        // needs, and the count tests below take that as a failure.
        if (!image) break;
        work.images.push_back(image);
    }
    int status = CLI_FAILED;
    OpResult result;
    std::string must;
    // Here -1 covers two cases: the images passed, or some could not be read and were not checked.
    // That is why the count is tested again before the operation runs.
    const int bad = work.images.size() == ImageCount(op) ? CheckOpImages(work, must) : -1;
    if (bad >= 0) status = CliBadArgument(call, std::string(op.args[bad].word) + " must be " + must);
    if (bad < 0 && work.images.size() == ImageCount(op)) {
        Status said;
        const bool done = RunOperationCall(run, work, result, said);
        // Printed whether the operation succeeded or not, and before the result is written, so its
        // messages come ahead of the writer's.
        PrintStatus(said, stderr);
        if (done) status = Emit(op, result, out);
    }
    // As mayChangeSource is set, the result may be one of the source images changed in place. Such
    // an image is left to the loop below, since destroying it here too would free it twice.
    if (std::find(work.images.begin(), work.images.end(), result.image) == work.images.end())
        DestroyImage(result.image);
    for (HIMAGE image : work.images) DestroyImage(image);
    return status;
}

// ---- Commands

namespace {

// The image's header cards, one a line, trailing blanks trimmed; a byte that
// is not printable text is shown as \xHH, so a damaged card cannot reach
// the terminal as it stands.
void PrintCards(const IMAGE& im)
{
    for (int32_t i = 0; i < im.cardCount; ++i) {
        // Cards lie end to end at a fixed width with no terminator, so card i starts at i *
        // IMAGE_CARD and its length has to be counted, not found with strlen.
        const char* card = im.cards + (size_t)i * IMAGE_CARD;
        size_t n = IMAGE_CARD;
        while (n > 0 && card[n - 1] == ' ') --n;
        std::string line;
        for (size_t k = 0; k < n; ++k) {
            const unsigned char c = (unsigned char)card[k];
            if (c >= 0x20 && c <= 0x7E) {
                line += (char)c;
            } else {
                // Room for the backslash, the x, two digits and the closing zero: byte 0x1B
                // becomes \x1B.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                line += hex;
            }
        }
        std::printf("%s\n", line.c_str());
    }
}

int Info(CliCall& call)
{
    HIMAGE image = CliRead(call, call.args[0]);
    IMAGE* im = ImageRecord(image);
    if (!im) return CLI_FAILED;
    if (call.Flag("--cards")) {
        PrintCards(*im);
        DestroyImage(image);
        // printf only fills a buffer, so the flush is what shows whether the text could really be
        // written; its result decides the exit status.
        return std::fflush(stdout) == 0 ? CLI_OK : CLI_FAILED;
    }
    // im points into the image's own record, so everything is printed before the image is
    // destroyed.
    std::printf("File: %s\nText: %s\nWidth: %d\nHeight: %d\nColor: %s\nBits: %d\nRect: %d,%d,%d,%d\n", im->name,
                im->text, im->width, im->height, im->color ? "Yes" : "No", im->bits, im->rect.left, im->rect.top,
                im->rect.right, im->rect.bottom);
    DestroyImage(image);
    return std::fflush(stdout) == 0 ? CLI_OK : CLI_FAILED;
}

// ---- The user raw type's options

bool SetExt(ReadSettings& s, const char* value)
{
    // Takes a dot and at least one more character, with no second dot and no slash: ".raw" passes,
    // while "raw", ".", ".a.b" and ".a/b" are refused. As n stays below USER_EXT_MAX, the copy
    // with its closing zero takes at most USER_EXT_MAX bytes.
    size_t n = std::strlen(value);
    if (value[0] != '.' || n < 2 || n >= USER_EXT_MAX || std::strchr(value + 1, '.') || std::strchr(value, '/'))
        return false;
    std::memcpy(s.ext, value, n + 1);
    return true;
}

// The field and its bounds are template arguments, so each use is a plain function that fits
// CliReadOption::apply. The bounds must lie within int16_t, or the cast would change the value. A
// refused value leaves the field as it was.
template <int16_t ReadSettings::*Field, long Lo, long Hi>
bool SetNumber(ReadSettings& s, const char* value)
{
    long v;
    if (!CliNumber(value, Lo, Hi, v)) return false;
    s.*Field = (int16_t)v;
    return true;
}

bool SetMaxSide(ReadSettings& s, const char* value)
{
    long v;
    if (!CliNumber(value, 1, IMAGE_SIDE_MAX, v)) return false;
    s.maxSide = (int16_t)v;
    return true;
}

bool SetLimits(ReadSettings& s, const char* value) { return ParseDisplayLimits(value, s.limits); }

bool SetBits(ReadSettings& s, const char* value)
{
    // True only when the text matches neither form, so "08" or "12" is refused and atoi below sees
    // nothing but "8" or "16".
    if (std::strcmp(value, "8") && std::strcmp(value, "16")) return false;
    s.psize = (int16_t)std::atoi(value);
    return true;
}

}  // namespace

// The commands that are not operations of the table (kernel/operations.h).
const CliCommand cliCommands[] = {
    {"info", "IN [--cards]", 1, "--cards", Info},
};
// The header declares the array without its size, so other files need this count to walk it.
const size_t cliCommandCount = sizeof cliCommands / sizeof cliCommands[0];

// Each row pairs an option with the function that checks and stores its value. A new row is at
// once accepted for every command, but kReadOptionsSynopsis is separate text and must be extended
// by hand.
const CliReadOption cliReadOptions[] = {
    {"--ext", SetExt},
    {"--header", SetNumber<&ReadSettings::hsize, 0, INT16_MAX>},
    {"--width", SetNumber<&ReadSettings::width, 1, INT16_MAX>},
    {"--height", SetNumber<&ReadSettings::height, 1, INT16_MAX>},
    {"--bits", SetBits},
    {"--shift", SetNumber<&ReadSettings::pshift, INT16_MIN, INT16_MAX>},
    {"--max-side", SetMaxSide},
    {"--limits", SetLimits, LIMITS_FORMS},
};
const size_t cliReadOptionCount = sizeof cliReadOptions / sizeof cliReadOptions[0];

// For --bits with 12 this gives "bad value for --bits: 12"; --limits, whose row has a must, adds
// its accepted forms in parentheses.
std::string CliBadValue(const CliReadOption& option, const std::string& name, const std::string& value)
{
    std::string text = "bad value for " + name + ": " + value;
    if (option.must) text += std::string(" (") + option.must + ")";
    return text;
}

// ---- Dispatch

const CliCommand* FindCliCommand(const char* name)
{
    if (!name) return nullptr;
    for (size_t i = 0; i < cliCommandCount; ++i)
        if (std::strcmp(cliCommands[i].name, name) == 0) return &cliCommands[i];
    return nullptr;
}

const Operation* FindCliOperation(const char* name)
{
    const Operation* op = FindOperation(name);
    // By the command line's own spelling only ("rotate-left", never "rotate_left").
    return op && (op->fronts & OP_COMMAND_LINE) && std::strcmp(op->name, name) == 0 ? op : nullptr;
}

bool IsCliCommand(const char* name) { return FindCliCommand(name) || FindCliOperation(name); }

namespace {

const char* kReadOptionsSynopsis =
    "[--ext .E --header N --width W --height H --bits 8|16 --shift S --max-side N --limits MODE]";
const char* kStreamSynopsis = "- as IN reads standard input [--from EXT], - as OUT writes standard output --to EXT";

// A command as the dispatch sees it: one of cliCommands, or an operation.
struct Command {
    // One of the two must be set before the methods are called, since they use command whenever op
    // is null. RunCommand makes sure of this by stopping when both lookups fail.
    const CliCommand* command = nullptr;
    const Operation* op = nullptr;

    const char* Name() const { return op ? op->name : command->name; }
    std::string Synopsis() const { return op ? OpSynopsis(*op) : command->synopsis; }
    int Positional() const
    {
        if (!op) return command->positional;
        int n = 0;
        // Adds 1 for each row that is not an option. OUT counts as a word like any other, and
        // RunOperationCommand relies on the same count when it hands the words out.
        for (size_t i = 0; i < op->argCount; ++i) n += !op->args[i].option;
        return n;
    }
    // The option's kind: 1 a flag, 2 takes a value, 0 not one of the command's.
    int Option(const std::string& name) const;
};

int Command::Option(const std::string& name) const
{
    if (op) {
        for (size_t i = 0; i < op->argCount; ++i)
            if (op->args[i].option && name == op->args[i].word) return op->args[i].type == OpType::FLAG ? 1 : 2;
        return 0;
    }
    // Walks the blank-separated list word by word. A trailing "=" is taken off before comparing
    // and marks an option with a value, so "--rect=" answers 2 for "--rect", while "--cards"
    // answers 1.
    const char* p = command->options;
    while (*p) {
        while (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ') ++end;
        std::string word(p, end);
        // Trailing blanks or an empty list give an empty word, which must be skipped because
        // back() needs at least one character.
        if (!word.empty()) {
            bool value = word.back() == '=';
            if (value) word.pop_back();
            if (word == name) return value ? 2 : 1;
        }
        p = end;
    }
    return 0;
}

void CommandUsage(FILE* out, const Command& c)
{
    std::fprintf(out, "usage: ordwell %s %s\n", c.Name(), c.Synopsis().c_str());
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
    // Operations that lack the OP_COMMAND_LINE flag are left out, as FindCliOperation would not
    // accept them either.
    for (size_t i = 0; i < operationCount; ++i)
        if (operations[i]->fronts & OP_COMMAND_LINE)
            std::fprintf(out, "       ordwell %s %s\n", operations[i]->name, OpSynopsis(*operations[i]).c_str());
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
    // Catches a failed allocation anywhere in the command, so it ends with a message and a failure
    // status and not with an abort.
    try {
        return RunCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ordwell: ERROR: Not enough memory\n");
        return 1;
    }
}

namespace {

int RunCommand(int argc, char** argv)
{
    Command command;
    if (argc >= 2) {
        command.command = FindCliCommand(argv[1]);
        // A row of cliCommands wins over an operation of the same name, and at most one of the two
        // pointers is set.
        command.op = command.command ? nullptr : FindCliOperation(argv[1]);
    }
    if (!command.command && !command.op) {
        PrintUsage(stderr);
        return CLI_USAGE;
    }
    CliCall call;
    call.command = command.Name();
    call.argc = argc;
    call.argv = argv;
    LoadReadSettings(call.settings);
    // Reading options are gathered here and applied after the loop, so an unknown option is
    // reported before a bad value. They are applied in the order given, so the last of a repeated
    // option wins.
    std::vector<std::pair<const CliReadOption*, std::string>> readOptions;
    bool words = false;  // after "--" everything is a word
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        // Only a double dash starts an option, so a lone "-" passes through as a word and can
        // stand for a stream, and so can a word such as "-5".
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
        // Splits at the first "=" only, so a value may itself contain one: "--out=a=b" is the name
        // "--out" with the value "a=b".
        if (size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        // The command's own options are looked up first, so one that shares its name with a
        // reading or stream option belongs to the command.
        int kind = command.Option(name);
        const CliReadOption* read = kind ? nullptr : ReadOption(name);
        std::string* stream = name == "--from" ? &call.from : name == "--to" ? &call.to : nullptr;
        if (stream && !kind) {
            if (!inlineValue && i + 1 >= argc) {
                CliBadArgument(call, name + " needs a value");
                CommandUsage(stderr, command);
                return CLI_USAGE;
            }
            *stream = inlineValue ? value : argv[++i];
            continue;
        }
        if (!kind && !read) {
            CliBadArgument(call, "unknown option " + name);
            CommandUsage(stderr, command);
            return CLI_USAGE;
        }
        // The test is for the "=" and not for a value, so "--cards=" is refused as well.
        if (kind == 1 && inlineValue) {
            CliBadArgument(call, name + " takes no value");
            CommandUsage(stderr, command);
            return CLI_USAGE;
        }
        if ((kind == 2 || read) && !inlineValue) {
            if (i + 1 >= argc) {
                CliBadArgument(call, name + " needs a value");
                CommandUsage(stderr, command);
                return CLI_USAGE;
            }
            // The next argument is taken whatever it looks like, so "--shift -3" works without an
            // "=". Advancing i keeps it from being read again as a word.
            value = argv[++i];
        }
        if (read)
            readOptions.emplace_back(read, value);
        else
            call.options.emplace_back(name, value);
    }
    for (const auto& [option, value] : readOptions)
        if (!option->apply(call.settings, value.c_str())) {
            CliBadArgument(call, CliBadValue(*option, option->name, value));
            CommandUsage(stderr, command);
            return CLI_USAGE;
        }
    // The number must match exactly, as the handlers index args without checking its size.
    if ((int)call.args.size() != command.Positional()) {
        CommandUsage(stderr, command);
        return CLI_USAGE;
    }
    // Lets OutPath and CliCanWrite see the --to format, since CliWrite and CliCanWrite are not
    // passed the call.
    g_call = &call;
    // An operation whose row has no function of its own goes to RunUnboundCommand; the others run
    // here with the one in their row.
    int status = command.op ? command.op->run ? RunOperationCommand(call, *command.op, command.op->run)
                                              : RunUnboundCommand(call, *command.op)
                            : command.command->run(call);
    g_call = nullptr;
    // The errors found above print the usage line themselves and return early, so this one serves
    // only the handlers.
    if (status == CLI_USAGE && !call.ranElsewhere) CommandUsage(stderr, command);
    return status;
}

}  // namespace
