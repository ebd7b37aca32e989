// File operations the engine needs beyond reading and writing lines. A
// delete, rename or link only reports whether it succeeded (errno tells
// why not); listing a folder that cannot be read raises InOutError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

bool FileExists(const std::string& path);
// What a change keeps of a table file on the new one: its permission bits
// and its group.
struct FileAccess {
  unsigned mode = 0;  // the permission bits, set-id and sticky bits included
  unsigned group = 0;
};
// Which file a name stands for: its device, inode, size and time of last
// change of its bytes; `exists` false when there is no entry of the name.
struct FileIdentity {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The identity of the entry `path` itself (a symbolic link is a file of
// its own); nothing when it cannot be examined.
std::optional<FileIdentity> IdentifyFile(const std::string& path);
// What `path` names, a symbolic link followed: nothing, a regular file
// (whose access and identity are then stored in `access` and `identity`,
// unless null), anything else (a folder, FIFO, device or socket), or an
// entry that cannot be examined.
enum class FileKind { kMissing, kRegular, kOther, kUnknown };
FileKind KindOf(const std::string& path, FileAccess* access = nullptr,
                FileIdentity* identity = nullptr);
// Whether `path` names a file rather than a folder: false when no entry of
// that name exists, nothing when it cannot be examined.
std::optional<bool> IsFile(const std::string& path);
// True when the file was removed or did not exist.
bool DeleteFile(const std::string& path);
// Makes `path` an empty file: creates it, or empties it when it holds
// bytes; one already empty is left as it stands, so that it costs no
// change of the file system. Raises InOutError "Cannot create PATH:
// reason" when it cannot be made, or "Cannot write PATH: reason" when it
// cannot be emptied.
void MakeEmptyFile(const std::string& path);
// Moves `from` to `to`, replacing `to`; false on any failure. When both
// are names of one file, `from` goes and `to` stays.
bool RenameFile(const std::string& from, const std::string& to);
// Copies the bytes of `from` into a new file `to` and puts them on disk
// (fsync); raises InOutError, leaving no partial `to` behind.
void CopyFile(const std::string& from, const std::string& to);
// Copies every byte `from` reads to `to`, then puts them on disk (fsync);
// false on any failure, errno telling why.
bool CopyBytes(int from, int to);
// Makes `to`, which must not exist, a second name of the file `from` (a
// hard link); false on any failure, for instance on a file system that
// has no hard links.
bool LinkFile(const std::string& from, const std::string& to);
// Moves `from` to `to` only when no entry `to` exists; false otherwise or
// on any failure. Never replaces anything.
bool RenameNoReplace(const std::string& from, const std::string& to);
// Has the file system put the folder's entries on disk, so that a rename
// or link made in it survives a crash; false when it cannot.
bool SyncFolder(const std::string& folder);
// Whether `a` and `b` are names of one and the same file; a symbolic link
// is a file of its own, not the file it points to. False when `b` does
// not exist; nothing when either cannot be examined otherwise.
std::optional<bool> SameFile(const std::string& a, const std::string& b);
// Creates a new, empty file in `folder` (which ends in "/") under a name
// that no entry has yet, of the scratch shape of platform/hidden_files.h
// (`stem` cut short where the name would not fit in a folder entry),
// and returns its path, the file open for writing in `fd`. The file is
// created exclusively and never through a symbolic link, so no existing
// file is ever reused or written, with the permission bits `mode` (less
// the process's umask). Raises InOutError when it cannot. ScratchFile
// (platform/scratch_file.h) holds one.
std::string CreateScratchFile(const std::string& folder, const std::string& stem,
                              unsigned mode, int& fd);
// Gives the file `from` a second name of the same shape as a scratch file
// (a hard link) and returns its path; the empty text when it cannot (errno
// tells why; EEXIST is never the reason).
std::string LinkScratchFile(const std::string& from, const std::string& folder,
                            const std::string& stem);
// Removes the scratch files of `stem` from `folder`: the entries of the
// shape CreateScratchFile and LinkScratchFile give, their stem compared
// with a-z case ignored, that are files (what else has the shape was
// put there by another program). Only call it while no other run can be using
// them (under the folder's lock). Returns how many went; failures are
// passed over.
int RemoveScratchFiles(const std::string& folder, const std::string& stem);
// Names of every entry of `folder` ("." and ".." excepted), in the order
// the file system lists them; raises InOutError when it cannot be listed.
std::vector<std::string> ListFolder(const std::string& folder);
// Folder of the running executable, ending in "/", or the folder given to
// SetExecutableFolder.
std::string ExecutableFolder();
// Makes ExecutableFolder() answer `folder` (ending in "/"), so tests can
// give the program another home; an empty text restores the real one.
// ProgramFolder() (program_folder.h) then answers it too, as it stands.
void SetExecutableFolder(const std::string& folder);
// Whether SetExecutableFolder has given a folder.
bool ExecutableFolderGiven();

}  // namespace qv
