// The operating-system layer. Everything above it is the same code on every
// platform; the POSIX and Win32 backends each implement these interfaces,
// one header per concern. This header brings them all.
#pragma once

#include "options.h"
#include "process.h"
#include "sockets.h"
#include "streams.h"
