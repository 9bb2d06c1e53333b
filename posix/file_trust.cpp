/*
 * Judges a file by its stat data and the effective user id, then words the verdict. whyNotOurs
 * returns the first test that fails, in the order link, kind, owner, mode. describeUntrusted needs
 * the same arguments again, since its text is built from them.
 */
#include "posix/file_trust.h"

#include <unistd.h>

namespace tessark {

Untrusted whyNotOurs(const struct stat& info, FileKind kind, Owners owners) {
  // Tested before the kind, because a link is neither kind and would otherwise come out as
  // WrongKind.
  if (S_ISLNK(info.st_mode)) return Untrusted::SymbolicLink;
  if (kind == FileKind::RegularFile ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode)) return Untrusted::WrongKind;
  const bool ownerTrusted = info.st_uid == ::geteuid() || (owners == Owners::MeOrRoot && info.st_uid == 0);
  if (!ownerTrusted) return Untrusted::OtherOwner;
  // Group write is enough: 0664 is refused, 0644 passes.
  if (othersMayWrite(info.st_mode)) return Untrusted::OthersMayWrite;
  return Untrusted::Nothing;
}

std::string describeUntrusted(Untrusted why, const struct stat& info, FileKind kind, Owners owners) {
  switch (why) {
  case Untrusted::Nothing:
    return "is ours";
  case Untrusted::SymbolicLink:
    return "is a symbolic link";
  case Untrusted::WrongKind:
    return kind == FileKind::RegularFile ? "is not a regular file" : "is not a directory";
  case Untrusted::OtherOwner:
    return "belongs to user " + std::to_string(info.st_uid) +
           (owners == Owners::MeOrRoot ? ", neither root nor us (" : ", not to us (") +
           std::to_string(::geteuid()) + ")";
  case Untrusted::OthersMayWrite:
    return "is writable by group or others";
  }
  return "is not ours";
}

}  // namespace tessark
