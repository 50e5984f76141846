// Standard output of a test, captured (POSIX systems).
#pragma once

#ifndef _WIN32

#include <cstdio>
#include <string>
#include <unistd.h>

#include "port/streams.h"

// Standard output into a temporary file for one scope.
class Capture {
public:
    Capture() : file_(std::tmpfile()), saved_(::dup(1)) { ::dup2(::fileno(file_), 1); }
    ~Capture() {
        ::dup2(saved_, 1);
        ::close(saved_);
        std::fclose(file_);
    }
    std::string take() {
        port::out_flush();
        std::string s;
        char buf[65536];
        std::rewind(file_);
        while (std::size_t n = std::fread(buf, 1, sizeof buf, file_)) s.append(buf, n);
        return s;
    }

private:
    std::FILE* file_;
    int saved_;
};

#endif
