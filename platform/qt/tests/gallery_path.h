// Where the gallery tests save the pictures to look at: $VORLIX_GALLERY_DIR, else the
// temporary directory ($TMPDIR, else /tmp).
#pragma once

#include <cstdlib>
#include <string>

inline std::string GalleryPath(const std::string& name) {
  const char* dir = std::getenv("VORLIX_GALLERY_DIR");
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = dir != nullptr && *dir != '\0' ? dir : (tmp != nullptr ? tmp : "/tmp");
  return base + "/" + name;
}
