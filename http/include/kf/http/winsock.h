#pragma once

#include <string>

namespace kf {

// Loads the C library that carries the sockets API by name and finds its functions by name.
class TagWinsock {
  public:
    // The one instance of the process, loading the system's C library.
    static TagWinsock& Instance();

    explicit TagWinsock(std::string libraryName);
    ~TagWinsock();
    TagWinsock(const TagWinsock&) = delete;
    TagWinsock& operator=(const TagWinsock&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // Raises EWinsockDLLError "Winsock not found" when the library cannot be loaded.
    void Load();
    void Unload();

    // Raises EWinsockDLLError "Winsock is not loaded" or "Function %s not found".
    void* Function(const char* name) const;
    template <typename F>
    F* Get(const char* name) const {
        return reinterpret_cast<F*>(Function(name));
    }

  private:
    std::string libraryName_;
    void* handle_ = nullptr;
};

}  // namespace kf
