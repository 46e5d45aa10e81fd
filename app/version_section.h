// The program's version record: a section of its own, ".vxversion", in the executable, so
// that GetVersionParts can read the version of any program file without running it.
//
// Layout of the section (12 bytes, in the byte order of the ELF file, little-endian on
// the machines we build for):
//   offset 0   4 bytes  magic "VXVR"
//   offset 4   uint16   major
//   offset 6   uint16   minor
//   offset 8   uint16   release
//   offset 10  uint16   build
// A file may carry more bytes in the section after these; readers ignore them.
#pragma once

#include "platform/rtl/types.h"

struct VersionRecord {
  char Magic[4];
  Word Major;
  Word Minor;
  Word Release;
  Word Build;
};
static_assert(sizeof(VersionRecord) == 12, "the version record is 12 bytes");

inline constexpr char kVersionSectionName[] = ".vxversion";
inline constexpr char kVersionMagic[4] = {'V', 'X', 'V', 'R'};

// Defines the version record of the program being linked. Use once, in a source file of the
// executable itself (not of a library, whose unused objects the linker may drop).
#define VORLIX_VERSION_RECORD(major, minor, release, build)                                   \
  __attribute__((section(".vxversion"), used)) static const VersionRecord vorlixVersionRecord = { \
      {'V', 'X', 'V', 'R'}, (major), (minor), (release), (build)}
