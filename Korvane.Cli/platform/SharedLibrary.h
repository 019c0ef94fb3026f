#pragma once

#include <string>

// A shared library loaded at run time by name, so that the program starts on systems that
// lack it and only the commands that need it pay for loading it.
namespace Korvane::Cli::Platform {

class SharedLibrary {
  public:
    // Loads the library: a file name is searched as the dynamic loader does, a path is taken
    // as it is. Whether it worked is `IsLoaded`; why not is `Error`.
    explicit SharedLibrary(const std::string& name);

    bool IsLoaded() const { return handle_ != nullptr; }
    // The loader's message for the last failure (loading, or a function not found).
    const std::string& Error() const { return error_; }

    // Sets `function` to the library's function of that name; false (and `Error` set) when the
    // library is not loaded or lacks it.
    template <class Function>
    bool Resolve(const char* name, Function*& function) {
        function = reinterpret_cast<Function*>(Find(name));
        return function != nullptr;
    }

  private:
    void* Find(const char* name);

    // Never unloaded: libraries such as GLib and libcurl keep threads and global state that
    // do not survive being unmapped.
    void* handle_;
    std::string error_;
};

}  // namespace Korvane::Cli::Platform
