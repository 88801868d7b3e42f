#include "kf/http/winsock.h"

#include <dlfcn.h>
#include <gnu/lib-names.h>

#include "kf/http/errors.h"

namespace kf {

TagWinsock& TagWinsock::Instance() {
    static TagWinsock instance(LIBC_SO);
    return instance;
}

TagWinsock::TagWinsock(std::string libraryName) : libraryName_(std::move(libraryName)) {}

TagWinsock::~TagWinsock() {
    Unload();
}

void TagWinsock::Load() {
    if (handle_) return;
    handle_ = dlopen(libraryName_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw EWinsockDLLError(SocketErrorText(kMsgNotFound));
}

void TagWinsock::Unload() {
    if (!handle_) return;
    dlclose(handle_);
    handle_ = nullptr;
}

void* TagWinsock::Function(const char* name) const {
    if (!handle_) throw EWinsockDLLError(SocketErrorText(kMsgNotLoaded));
    void* fn = dlsym(handle_, name);
    if (!fn) throw EWinsockDLLError(FormatMessage(SocketErrorText(kMsgFunctionNotFound), name));
    return fn;
}

}  // namespace kf
