#pragma once

// The XKB protocol header names a struct member `explicit`, a C++ keyword: include it only here.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
