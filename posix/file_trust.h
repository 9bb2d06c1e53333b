#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace tessark {

// Whether group or others may write what `mode` describes: whoever they are could then change
// what a file holds, or replace the entries of a folder.
inline bool othersMayWrite(mode_t mode) { return (mode & (S_IWGRP | S_IWOTH)) != 0; }

// Which owners make a file ours. Root can change any file anyway, so a program that trusts root's
// files as well as its own (a launcher installed by the package) loses nothing by it; a file we
// write into or remove (a staged page, a log) must be our own.
enum class Owners { Me, MeOrRoot };

enum class FileKind { RegularFile, Directory };

// Why a file is not one of ours that no one else may write.
enum class Untrusted { Nothing, SymbolicLink, WrongKind, OtherOwner, OthersMayWrite };

// The one rule for every file and folder this system writes, removes, reads as the application's
// or starts: of the kind expected, owned by the effective user (or root, when `owners` allows),
// and writable by no one else. `info` should come from fstat on the descriptor then used, or from
// an lstat of a name in a folder no one else may write, so that the file judged is the file used.
Untrusted whyNotOurs(const struct stat& info, FileKind kind, Owners owners);

// The reason in words, to follow the file's name: "is writable by group or others". For
// Untrusted::OtherOwner, names the owner's and our user ids.
std::string describeUntrusted(Untrusted why, const struct stat& info, FileKind kind, Owners owners);

}  // namespace tessark
