// The output files of one export, replaced all or nothing.
//
// Each file is written under a temporary name beside the file it replaces and synced to
// disk. Commit first checks every target (a directory there fails before anything is
// replaced), keeps each old file under a set-aside name (a second link to it where the file
// system allows, so the final name never goes missing), renames every new file over its
// target, syncs the folders, and only then removes the set-aside copies. When a step fails,
// every target gets its old file back (or disappears again when it had none) and the error
// is raised. A target is replaced as TFileReplacement (files.h) chooses: symbolic links are
// followed, and a file that renaming would not keep whole (one with other names, a device
// or a pipe, another user's file, a file in a folder the process may not write) is
// overwritten in place instead, after every renamed file is in place; such a file cannot be
// restored when a later step fails. A replaced file keeps its owner, group and permission
// bits.
//
// Names beside a target T (the "~vx" mark and the process id let a later export recognise
// leftovers of a process that no longer runs, see RemoveStaleOutputs):
//   T.~vx<pid>-<n>.tmp   the new content while it is written
//   T.~vx<pid>-<n>.old   the old file while the set is put in place
// A name T too long to take the mark within the folder's limit on names leaves T out
// (".~vx<pid>-<n>.tmp"); such an old file is put back by Commit's own rollback only.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/files.h"
#include "platform/rtl/types.h"

class TTextFileWriter;

// The rename(2) of Commit, replaceable so that tests can make a chosen rename fail (return
// -1 with errno set).
extern std::function<int(const std::string& from, const std::string& to)> OutputRenameSeam;

class TOutputSet {
 public:
  TOutputSet();
  // Without Commit: removes every temporary; the targets stay as they were.
  ~TOutputSet();
  TOutputSet(const TOutputSet&) = delete;
  TOutputSet& operator=(const TOutputSet&) = delete;

  // Closes the file begun before (if any) and begins the one that will replace fileName
  // (created when missing); returns its writer, valid until the next Begin or Commit.
  // Raises EInOutError when the temporary cannot be created.
  TTextFileWriter& Begin(const AnsiString& fileName);
  // Puts every file begun in place, as described above. Raises EInOutError on failure,
  // after every target has been restored.
  void Commit();

 private:
  struct File {
    std::unique_ptr<TFileReplacement> Replacement;  // how the target is replaced
    std::string Target;  // the file replaced (symbolic links resolved), UTF-8
    std::string Temp;    // its new content
    std::string Aside;   // the old file during Commit ("" when there was none)
    bool Linked = false;  // Aside is a second link (the target stayed in place)
    bool Placed = false;  // the new content is in place
  };
  // Flushes, syncs and closes the open writer.
  void CloseWriter();
  // Undoes Commit's work so far: every target gets its old file back.
  void RollBack();

  std::vector<File> files_;                  // in the order begun
  std::unique_ptr<TTextFileWriter> writer_;  // the file being written
  std::set<std::string> folders_;            // folders of the targets, swept of stale leftovers
};

// path (UTF-8) with its symbolic links followed; the last one may point at a missing file.
// Raises EInOutError for a loop of links.
std::string FollowLinks(std::string path);

// Removes the leftovers of export processes that no longer run from folder (UTF-8): their
// temporaries, and their set-aside old files (put back under the target's name when that
// name is missing). A set-aside file whose name does not name its target goes only when it
// is a second link; otherwise it is kept. Leftovers of running processes are left alone.
void RemoveStaleOutputs(const std::string& folder);
