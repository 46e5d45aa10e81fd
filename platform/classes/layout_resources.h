// Layouts embedded in the program at build time. cmake/layouts.cmake turns each layout
// file into a registration under its resource name, the file's stem upper-cased
// ("TfrmMain.vxl" -> "TFRMMAIN"); forms find theirs by class name.
//
// Layout files are UTF-8 in the source tree and are embedded byte for byte; the text is
// converted to GBK, the run-time code page of layouts, the first time it is looked up.
#pragma once

#include <cstddef>

#include "platform/classes/class_registry.h"
#include "platform/rtl/exceptions.h"

class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};

// Registers the UTF-8 layout text of size bytes at utf8 (static storage, not copied) under
// name. A name registered again keeps its first text.
void RegisterLayoutResource(const char* name, const unsigned char* utf8, std::size_t size);

// The GBK text of the layout resource name (compared without regard to ASCII case);
// nullptr when there is none. The text lives as long as the program.
const AnsiString* FindLayoutResource(const AnsiString& name);

// Reads the layout resource name into root (TReader::ReadRootComponent). Raises
// EResNotFound "Resource <name> not found" when there is none.
void ReadComponentResource(TComponent* root, const AnsiString& name);

// Reads into instance the layout of each class from its class up to, not including,
// rootAncestor (the class without a layout, such as the plain form class), the farthest
// ancestor first, each found under its class name upper-cased. Fix-ups and Loaded run
// once, after the last (BeginGlobalLoading). Returns false when no class has a layout.
bool InitInheritedComponent(TComponent* instance, const TClassInfo* rootAncestor);
