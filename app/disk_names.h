// File names between the program's GBK text and the bytes on disk.
//
// Names on disk are UTF-8, except those made elsewhere (archives made on Windows keep GBK
// bytes). A name that is not valid UTF-8 is taken as the GBK bytes it almost certainly is,
// so every name on disk can be listed, shown and opened, and converting it back gives the
// same bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/types.h"

// The program's text of a name read from disk: UTF-8 converted to GBK, other bytes as
// they are.
AnsiString NameFromDisk(std::string_view diskName);
// The bytes on disk of path (GBK): each part that exists in its folder as UTF-8 or, failing
// that, as its own GBK bytes, is taken as it exists; parts that exist in neither form (a
// file about to be made) become UTF-8.
std::string NameToDisk(const AnsiString& path);
