// The engine's error convention: last code and text, trapping, the handler, the description
// table, message boxes and the end of the process.
#include "kf/dbf_errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "dbf_engine.h"

namespace kf::dbf {
namespace {

struct ErrorState {
    int code = 0;
    std::string text;
    bool trapping = true;
    ErrorHandler handler;
    MessageBoxHook messageBox;
};

ErrorState& State() {
    static ErrorState state;
    return state;
}

const std::map<int, const char*>& Descriptions() {
    static const std::map<int, const char*> table = {
        // Operating-system file, disk and network errors.
        {1, "Invalid function number"},
        {2, "File not found"},
        {3, "Path not found"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {6, "Invalid file handle"},
        {8, "Not enough memory"},
        {9, "Invalid memory block address"},
        {10, "Invalid environment"},
        {11, "Invalid format"},
        {12, "Invalid file access code"},
        {13, "Invalid data"},
        {14, "Reserved"},
        {15, "Invalid drive number"},
        {16, "Cannot remove current directory"},
        {17, "Cannot rename across drives"},
        {18, "No more files"},
        {19, "Disk is write-protected"},
        {20, "Unknown unit"},
        {21, "Drive not ready"},
        {22, "Unknown command"},
        {23, "CRC error in data"},
        {24, "Bad drive request structure length"},
        {25, "Disk seek error"},
        {26, "Unknown media type"},
        {27, "Sector not found"},
        {28, "Printer out of paper"},
        {29, "Write fault"},
        {30, "Read fault"},
        {31, "General failure"},
        {32, "File sharing violation"},
        {33, "File lock violation"},
        {34, "Invalid disk change"},
        {35, "FCB unavailable"},
        {36, "Sharing buffer overflow"},
        {50, "Network request not supported"},
        {51, "Remote computer not listening"},
        {52, "Duplicate name on network"},
        {53, "Network name not found"},
        {54, "Network busy"},
        {55, "Network device no longer exists"},
        {56, "NetBIOS command limit exceeded"},
        {57, "Network adapter hardware error"},
        {58, "Incorrect response from network"},
        {59, "Unexpected network error"},
        {60, "Incompatible remote adapter"},
        // File input/output.
        {100, "Disk read error"},
        {101, "Disk write error (probable cause: Disk Full)."},
        {102, "File not assigned"},
        {103, "File not open"},
        {104, "File not open for input"},
        {105, "File not open for output"},
        {106, "Invalid numeric format"},
        // Device errors: the texts of codes 19 to 31.
        {150, "Disk is write-protected"},
        {151, "Unknown unit"},
        {152, "Drive not ready"},
        {153, "Unknown command"},
        {154, "CRC error in data"},
        {155, "Bad drive request structure length"},
        {156, "Disk seek error"},
        {157, "Unknown media type"},
        {158, "Sector not found"},
        {159, "Printer out of paper"},
        {160, "Write fault"},
        {161, "Read fault"},
        {162, "General failure"},
        // Run-time errors.
        {200, "Division by zero"},
        {201, "Range check error"},
        {202, "Stack overflow error"},
        {203, "Heap overflow error"},
        {204, "Invalid pointer operation"},
        {205, "Floating point overflow"},
        {206, "Floating point underflow"},
        {207, "Invalid floating point operation"},
        {208, "Overlay manager not installed"},
        {209, "Overlay file read error"},
        // The engine's own codes.
        {210, "Not a dBASE data file"},
        {211, "Invalid database field type encountered"},
        {212, "Request beyond range"},
        {213, "End of file found unexpectedly"},
        {214, "File already in use"},
        {215, "No database in use"},
        {216, "Invalid work area"},
        {217, "Insufficient memory"},
        {218, "Too many fields"},
        {219, "Record too long"},
        {220, "Invalid parameter"},
        {221, "Index file not open"},
        {222, "Corrupted index file"},
        {223, "Index version mismatch"},
        {224, "Key not found"},
        {225, "Exclusive Use() required"},
        {226, "Too many index files open"},
        {227, "Insufficient disk space "},
        {228, "Invalid key expression"},
        {229, "Key type mismatch"},
        {230, "Key too long"},
        {231, "Duplicate key in unique index"},
        {239, "Invalid time"},
        {240, "Invalid hour"},
        {241, "Invalid minutes"},
        {242, "Invalid seconds"},
        {243, "Invalid time format"},
        {254, "Ombrel internal error"},
        {266, "Invalid size"},
        {1003, "Memo file not found"},
        {1004, "Memo file not open"},
        {1005, "Error reading memo file"},
        {1006, "Error writing memo file"},
        {1007, "Invalid memo block number"},
        {1008, "Invalid memo block size"},
        {1009, "Memo file header corrupted"},
        {1010, "Memo too long"},
        {1011, "Memo field expected"},
        {1012, "Memo file already open"},
        {1013, "Cannot create memo file"},
        {1014, "Memo file is read-only"},
        {1015, "Memo block not in use"},
        {1016, "Memo free list corrupted"},
        {1017, "Memo type mismatch"},
        {1018, "Memo version not supported"},
        {1019, "Memo file and table do not match"},
        {1100, "Memory table full"},
        {1101, "Memory table not open"},
        {1102, "Invalid memory table"},
        {1103, "Invalid Operation "},
        {1200, "Record not locked"},
        {1201, "File not locked"},
        {1202, "Record locked by another user"},
        {1203, "File locked by another user"},
        {1300, "Operation cancelled"},
    };
    return table;
}

void DefaultHandler(int code, const std::string& text) {
    ShowMessageBox("Program halted.", text + "\n" + CodeDescription(code));
    Halt(code);
}

}  // namespace

int LastError() {
    return State().code;
}
const std::string& LastErrorText() {
    return State().text;
}

void ClearError() {
    State().code = 0;
    State().text.clear();
}

bool Fail(int code, std::string text) {
    ErrorState& s = State();
    s.code = code;
    s.text = std::move(text);
    if (s.trapping) {
        // The handler may change the state; hand it copies.
        int c = s.code;
        std::string t = s.text;
        if (s.handler)
            s.handler(c, t);
        else
            DefaultHandler(c, t);
    }
    return false;
}

bool ErrorTrapping() {
    return State().trapping;
}
void SetErrorTrapping(bool on) {
    State().trapping = on;
}

void SetErrorHandler(ErrorHandler handler) {
    State().handler = std::move(handler);
}
const ErrorHandler& GetErrorHandler() {
    return State().handler;
}

std::string CodeText(int code) {
    const auto& table = Descriptions();
    auto it = table.find(code);
    return it == table.end() ? "Undefined error" : it->second;
}

std::string CodeDescription(int code) {
    return "Error # " + std::to_string(code) + " (" + CodeText(code) + ")";
}

void SetMessageBoxHook(MessageBoxHook hook) {
    State().messageBox = std::move(hook);
}

bool ShowMessageBox(const std::string& title, const std::string& text, MessageButtons buttons) {
    if (State().messageBox) return State().messageBox(title, text, buttons);
    std::fprintf(stderr, "%s\n%s\n", title.c_str(), text.c_str());
    return true;
}

void Halt(int code) {
    CloseAll();
    std::fflush(nullptr);
    std::_Exit(code);
}

int OsErrorCode(int err) {
    switch (err) {
        case 0:
            return 0;
        case ENOENT:
            return 2;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case EEXIST:
            return 5;
        case EBADF:
            return 6;
        case ENOMEM:
            return 8;
        case EINVAL:
            return 1;
        case EXDEV:
            return 17;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return 101;
        case EIO:
            return 31;
        case EWOULDBLOCK:
        case ETXTBSY:
            return 32;
        case EDEADLK:
        case ENOLCK:
            return 33;
        default:
            return 31;
    }
}

}  // namespace kf::dbf
