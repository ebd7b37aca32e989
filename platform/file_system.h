// File operations the engine needs beyond reading and writing lines. A
// delete or rename only reports whether it succeeded; listing a folder
// that cannot be read raises InOutError.
#pragma once

#include <string>
#include <vector>

namespace qv {

bool FileExists(const std::string& path);
// True when the file was removed or did not exist.
bool DeleteFile(const std::string& path);
// Moves `from` to `to`, replacing `to`; false on any failure.
bool RenameFile(const std::string& from, const std::string& to);
// Copies the bytes of `from` into a new file `to`; raises InOutError,
// leaving no partial `to` behind.
void CopyFile(const std::string& from, const std::string& to);
// Creates a new, empty file in `folder` (which ends in "/") under a name
// that no entry has yet, "." + `stem` + "." + six random hex digits +
// ".tmp", and returns its path. The file is created exclusively, so no
// existing file is ever reused. Raises InOutError when it cannot.
std::string CreateScratchFile(const std::string& folder, const std::string& stem);
// Names of every entry of `folder` ("." and ".." excepted), in the order
// the file system lists them; raises InOutError when it cannot be listed.
std::vector<std::string> ListFolder(const std::string& folder);
// Folder of the running executable, ending in "/", or the folder given to
// SetExecutableFolder.
std::string ExecutableFolder();
// Makes ExecutableFolder() answer `folder` (ending in "/"), so tests can
// give the program another home; an empty text restores the real one.
void SetExecutableFolder(const std::string& folder);

}  // namespace qv
