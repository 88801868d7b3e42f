#pragma once

// The table engine's error convention, the part of the engine the program meets: every
// operation clears the last error; a failure records a code and a text ending in
// " [<operation>]" and, with error trapping on (the default), calls the error handler, whose
// default shows "Program halted." and ends the process with the code. With trapping off the
// code and text are only stored for the caller to read.
//
// Everything here runs on one thread (the program's user-interface thread).

#include <functional>
#include <string>

namespace kf::dbf {

// Codes the engine reports itself; any other code is an operating-system file error, given as
// the DOS/Windows code of the same meaning (2 file not found, 5 access denied, 32 sharing
// violation, ...).
enum ErrorCode : int {
    kErrNone = 0,
    kErrFileNotFound = 2,
    kErrPathNotFound = 3,
    kErrTooManyFiles = 4,
    kErrAccessDenied = 5,
    kErrSharingViolation = 32,
    kErrLockViolation = 33,
    kErrRead = 100,
    kErrShortWrite = 101,
    kErrFileNotOpen = 103,
    kErrRangeCheck = 201,
    kErrNotDbf = 210,
    kErrFieldType = 211,
    kErrRecordRange = 212,
    kErrShortRead = 213,
    kErrInUse = 214,
    kErrNoDatabase = 215,
    kErrNoMemory = 217,
    kErrParameter = 220,
    kErrIndexNotOpen = 221,
    kErrCorruptIndex = 222,
    kErrExclusiveRequired = 225,
    kErrDiskSpace = 227,
    kErrInternal = 254,
    kErrInvalidSize = 266,
    kErrInvalidOperation = 1103,
    kErrRecordNotLocked = 1200,
    kErrFileNotLocked = 1201,
};

// Last error of the engine: the code (0 = none) and its message text.
int LastError();
const std::string& LastErrorText();

// Error trapping: on by default. With it off, failures are only recorded.
bool ErrorTrapping();
void SetErrorTrapping(bool on);

// Switches error trapping off for its lifetime and restores the previous setting.
class TrapSuspender {
  public:
    TrapSuspender() : saved_(ErrorTrapping()) { SetErrorTrapping(false); }
    ~TrapSuspender() { SetErrorTrapping(saved_); }
    TrapSuspender(const TrapSuspender&) = delete;
    TrapSuspender& operator=(const TrapSuspender&) = delete;

  private:
    bool saved_;
};

// The installable error handler, called with trapping on. Empty = the default handler: a
// message box titled "Program halted." with the text, a line break and CodeDescription(code),
// then Halt(code).
using ErrorHandler = std::function<void(int code, const std::string& text)>;
void SetErrorHandler(ErrorHandler handler);
const ErrorHandler& GetErrorHandler();

// "Error # " + code + " (" + CodeText(code) + ")".
std::string CodeDescription(int code);
// The fixed description table; "Undefined error" for codes it does not hold.
std::string CodeText(int code);

// Message boxes go through a hook that the program (or a test) installs; the engine itself
// uses no user-interface library. Without a hook the box is written to standard error and
// OK is the answer.
enum class MessageButtons { Ok, OkCancel };
// Returns true for OK.
using MessageBoxHook =
    std::function<bool(const std::string& title, const std::string& text, MessageButtons)>;
void SetMessageBoxHook(MessageBoxHook hook);
bool ShowMessageBox(const std::string& title, const std::string& text,
                    MessageButtons buttons = MessageButtons::Ok);

// Ends the process with the code as its exit status (POSIX keeps its low 8 bits, so 1103
// reaches the parent as 79). Open tables are closed first, quietly, so that their headers are
// up to date and their locks released.
[[noreturn]] void Halt(int code);

}  // namespace kf::dbf
