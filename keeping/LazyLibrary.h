#pragma once

// Libraries only an optional feature needs (PROJ, libmosquitto) are opened the first time that feature
// is used, not when the trainer starts: each pulls in its own chain of shared libraries, and a trainee
// who never georeferences a plan or joins a class should not wait for them. The build states each
// library's soname; its header gives the functions' types.

#include <dlfcn.h>

#include <string>

// The library by its soname, opened once and kept for the program's life (the libraries keep caches
// that outlive any one object made from them). Null when it cannot be opened; `why` then says so.
inline void* OpenLibrary(const char* soname, std::string* why = nullptr) {
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && why != nullptr) {
        const char* error = dlerror();
        *why = error != nullptr ? error : soname;
    }
    return library;
}

template <typename F> bool Resolve(void* library, const char* name, F& function) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): dlsym's result is a function
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}
