// The files of ours beside the transfer file: their names, and the mark that tells the file of a
// live run from one that a run cut short left. Both builds, the Linux one and the Windows one
// under Wine, name and mark their files alike, so that each tells the other's apart too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace conversion::ours {

// A run holds a lock on this one byte of its own file for as long as it lives, far beyond any
// size the file reaches; on Linux the same byte of a record or transfer file stands for
// Windows' sharing terms. Wine takes a Windows program's LockFileEx there as a POSIX lock of its
// wineserver on the Linux file, which the Linux build's open-file-description locks conflict
// with, and the other way round (measured with Wine 8.0: the lock is listed in /proc/locks,
// and each side's attempt fails, EAGAIN and ERROR_LOCK_VIOLATION).
inline constexpr std::uint64_t kLiveByte = 0x7FFF'FFFF'FFFF'FFFE;

// How many letters or digits end a name of ours.
inline constexpr std::size_t kRandomLetters = 6;

// The name of a new file of ours beside the transfer file `transferName`: a dot, that name,
// ".project1-" and six small letters or digits drawn from `random`. Hidden in a Linux listing,
// and never the transfer file's own name in any case, so that no program takes it for that.
std::string newName(std::string_view transferName, std::uint32_t random);

// Whether `name` is one that a run of ours makes beside the transfer file `transferName`:
// exactly that form, where the transfer file's name may stand in any case that is the same name
// to Windows (the transfer file may have been found in another case when the run made it),
// while ".project1-" and the six small letters or digits stand as a run writes them.
bool isOurs(std::string_view name, std::string_view transferName);

// What a run's look at one file of ours found: one left by a run cut short and removed, one left
// as it is (not of ours, or what it is cannot be told), one a live run holds, one of this user's
// that the folder would not let go, or no descriptor free to look with.
enum class Found { left, removed, live, kept, tooManyFiles };

// What the looks at the files of ours beside the transfer file tell a run about to make its own.
struct Looks {
    int code = 0;        // kAccessDenied: a live run is writing; kTooManyOpenFiles
    bool keeps = false;  // the folder keeps the files of ours it takes
    // Takes in one look; false once the others need not be made.
    bool add(Found found);
};

}  // namespace conversion::ours
